// Text helpers of the readers: letter case by the C library's rules for the
// default locale, trimming by a set of characters and cutting at delimiters.
//
// The XML reader works with them, and the IDE's string helpers (XuString)
// answer through them, so that a name compares and a text trims the same
// way in a document and in the code that reads it.
#pragma once
#include <string>
#include <vector>

namespace velmora::formats {

bool equalsNoCase(const std::string& a, const std::string& b);
// Below, equal to or above 0 as a sorts before, with or after b ignoring case.
int compareNoCase(const std::string& a, const std::string& b);
std::string lowerCopy(const std::string& s);

// In place: the characters of set taken off the left, the right or both ends.
std::string& trimLeft(std::string& s, const std::string& set);
std::string& trimRight(std::string& s, const std::string& set);
std::string& trim(std::string& s, const std::string& set);
std::string trimmed(const std::string& s, const std::string& set);

// Appends the pieces of s between delimiters (empty pieces are none); with
// no delimiters, s itself unless it is empty.
void tokenize(const std::string& s, std::vector<std::string>& tokens, const std::string& delimiters);

}  // namespace velmora::formats
