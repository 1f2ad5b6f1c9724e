// The page set-up of printed sources: margins in inches and three-part
// headers and footers whose texts may hold variables, kept in the profile
// section "PageSetup". A print job works on copies of the texts with the
// date, time and file variables replaced; "$(PAGE_NUMBER)" becomes
// "Page " and the number of the page being printed.
#pragma once
#include <string>

class IEditorProfile;

// Named apart from the Page Setup dialog (PageSetup), which edits these
// values: the two live in one program.
struct PrintPageSetup {
    static constexpr const char* kSection = "PageSetup";

    std::string leftMarginText = "0.100000", rightMarginText = "0.100000", topMarginText = "0.100000",
                bottomMarginText = "0.100000";
    float leftMargin = 0.1f, rightMargin = 0.1f, topMargin = 0.1f, bottomMargin = 0.1f;
    std::string headerLeft = "$(FILE_NAME)", headerMiddle = "$(PAGE_NUMBER)", headerRight = "$(DATE_TIME)";
    std::string footerLeft = "$(PATH_NAME)", footerMiddle, footerRight;
    bool printHeader = true, printFooter = true;

    // From the profile (missing keys keep the defaults; a margin that is no
    // number is 0); without a profile the defaults.
    void load(IEditorProfile* profile, const std::string& section = kSection);
    // The ten keys, margins with six decimals.
    void save(IEditorProfile* profile, const std::string& section = kSection) const;
};

// The job's variables.
struct PrintVariables {
    std::string dateTime, longDate, time, fileName, pathName;
};
// A copy of a text with the job's variables replaced, in the order
// $(DATE_TIME), $(LONG_DATE), $(TIME), $(FILE_NAME), $(PATH_NAME).
std::string substitutePrintVariables(const std::string& text, const PrintVariables& variables);
// The page number of a header or footer text: the text printed for the
// previous page goes back to the variable, then the variable becomes
// "Page " and this page's number. lastPageText carries over from page to
// page; the text is changed in place.
void substitutePageNumber(std::string& text, std::string& lastPageText, int page);
