#pragma once

#include <string>

namespace veln
{
/** The maintainer's web site and e-mail lines of the LV2 plug-in's description, each only when
    it is set. An empty link would be read as a link relative to the description itself, that is
    to a file inside the plug-in's own bundle, and an address without "mailto:" likewise. */
inline std::string lv2MaintainerLinks (const char* website, const char* email)
{
    std::string lines;
    if (website != nullptr && *website != '\0')
        lines += std::string ("\t\tfoaf:homepage <") + website + "> ;\n";
    if (email != nullptr && *email != '\0')
    {
        const std::string address (email);
        lines +=
            "\t\tfoaf:mbox <" + (address.rfind ("mailto:", 0) == 0 ? address : "mailto:" + address) + "> ;\n";
    }
    return lines;
}
} // namespace veln
