// The listing directives' effects on the page settings, which the listing
// reads at the end (and a streamed run's row writer as it goes).
//
// Layer: statements (README.md).
#pragma once
#include <string>

#include "asm_context.h"

// Effects of the listing directives on the page settings, for their rule
// actions: PW and PL check their value's range (warning 586 with the value
// taken instead), PT needs a non-zero constant, and PRINT accepts its
// known option words and refuses others (error 540).
void set_listing_page_width(AsmContext& cx, const ExprRef& value);
void set_listing_page_length(AsmContext& cx, const ExprRef& value);
void set_listing_tab_width(AsmContext& cx, const ExprRef& value);
void listing_print_option(AsmContext& cx, const std::string& word);
