#include "VelnProcessor.h"

int main() { return 0; }
