// The page set-up of printed sources.
#include "pagesetup.h"

#include <cstdlib>

#include "editorprofile.h"
#include "xustring.h"

namespace {

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

float number(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

}  // namespace

void PrintPageSetup::load(IEditorProfile* profile, const std::string& section) {
    *this = PrintPageSetup();
    if (!profile) return;
    auto text = [&](const char* key, std::string& field) { field = profile->getString(section, key, field); };
    text("LeftMargin", leftMarginText);
    text("RightMargin", rightMarginText);
    text("TopMargin", topMarginText);
    text("ButtomMargin", bottomMarginText);
    leftMargin = number(leftMarginText);
    rightMargin = number(rightMarginText);
    topMargin = number(topMarginText);
    bottomMargin = number(bottomMarginText);
    text("HeaderLeft", headerLeft);
    text("HeaderMiddle", headerMiddle);
    text("HeaderRight", headerRight);
    text("FooterLeft", footerLeft);
    text("FooterMiddle", footerMiddle);
    text("FooterRight", footerRight);
}

void PrintPageSetup::save(IEditorProfile* profile, const std::string& section) const {
    if (!profile) return;
    profile->setString(section, "LeftMargin", XuString::format("%f", leftMargin));
    profile->setString(section, "RightMargin", XuString::format("%f", rightMargin));
    profile->setString(section, "TopMargin", XuString::format("%f", topMargin));
    profile->setString(section, "ButtomMargin", XuString::format("%f", bottomMargin));
    profile->setString(section, "HeaderLeft", headerLeft);
    profile->setString(section, "HeaderMiddle", headerMiddle);
    profile->setString(section, "HeaderRight", headerRight);
    profile->setString(section, "FooterLeft", footerLeft);
    profile->setString(section, "FooterMiddle", footerMiddle);
    profile->setString(section, "FooterRight", footerRight);
}

std::string substitutePrintVariables(const std::string& text, const PrintVariables& v) {
    std::string out = text;
    if (out.empty()) return out;
    replaceAll(out, "$(DATE_TIME)", v.dateTime.substr(0, 64));
    replaceAll(out, "$(LONG_DATE)", v.longDate.substr(0, 64));
    replaceAll(out, "$(TIME)", v.time.substr(0, 64));
    replaceAll(out, "$(FILE_NAME)", v.fileName);
    replaceAll(out, "$(PATH_NAME)", v.pathName);
    return out;
}

void substitutePageNumber(std::string& text, std::string& lastPageText, int page) {
    if (text.find("$(PAGE_NUMBER)") == std::string::npos && text.find("Page ") == std::string::npos) return;
    if (!lastPageText.empty()) replaceAll(text, lastPageText, "$(PAGE_NUMBER)");
    lastPageText = XuString::format("%s%d", "Page ", page);
    replaceAll(text, "$(PAGE_NUMBER)", lastPageText);
}
