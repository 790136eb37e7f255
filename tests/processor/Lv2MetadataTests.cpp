#include "lv2/Lv2Metadata.h"

#include <gtest/gtest.h>

// Only links that are set are described, and an address becomes a mail link: an empty or bare
// one would be read as a file inside the bundle.
TEST (Lv2Metadata, DescribesOnlyTheMaintainersLinksThatAreSet)
{
    struct Case
    {
        const char *website, *email, *expected;
    };
    const Case cases[] = {
        {"", "", ""},
        {"https://example.org", "", "\t\tfoaf:homepage <https://example.org> ;\n"},
        {"", "help@example.org", "\t\tfoaf:mbox <mailto:help@example.org> ;\n"},
        {"", "mailto:help@example.org", "\t\tfoaf:mbox <mailto:help@example.org> ;\n"},
        {"https://example.org", "help@example.org",
         "\t\tfoaf:homepage <https://example.org> ;\n\t\tfoaf:mbox <mailto:help@example.org> ;\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (veln::lv2MaintainerLinks (c.website, c.email), c.expected) << c.website << " " << c.email;
}
