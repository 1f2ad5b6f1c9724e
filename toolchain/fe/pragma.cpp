// #pragma and _Pragma: the pragmas of pragmas.tab, and "#pragma <switch>"
// for the switches of the later passes. Each becomes an option item that
// the parser writes as an OPTION node where the pragma stood; "#pragma
// warning" also applies to this pass's own warnings from that point on.
#include <cstring>

#include "context.h"
#include "preprocessor.h"

namespace velmora::fe {

namespace {

enum class PragmaKind { segment, warning };

struct PragmaRow {
  const char* name;
  PragmaKind kind;
  int option;
};

#include "fe_pragmas.inc"

std::string spellFrom(const std::vector<Token>& line, size_t from) {
  std::string s;
  for (size_t i = from; i < line.size(); ++i) {
    if (i > from && (line[i].flags & kLeadingSpace)) s += ' ';
    s += line[i].text;
  }
  return s;
}

std::string upper(std::string_view s) {
  std::string u;
  for (char c : s) u += char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

void Preprocessor::doPragma(const Token& at, std::vector<Token> line) {
  if (line.empty()) return;  // "#pragma" alone does nothing
  const Token& head = line[0];
  std::string name(head.text);
  const PragmaRow* row = nullptr;
  for (const PragmaRow& r : kPragmaRows) {
    if (name == r.name) row = &r;
  }
  auto syntax = [&](const char* what) { cx_.diag.report(head.loc, Msg::PragmaSyntax, name.c_str(), what); };
  if (row && row->kind == PragmaKind::segment) {
    if (line.size() != 2 || line[1].kind != Tok::Identifier) {
      syntax("expected one segment name");
      return;
    }
    pragmas_.push_back({at.loc, std::to_string(row->option) + ":" + std::string(line[1].text) + ","});
    return;
  }
  if (row && row->kind == PragmaKind::warning) {
    std::string verb = line.size() > 1 ? upper(line[1].text) : "";
    if (verb == "PUSH" || verb == "POP") {
      if (line.size() != 2) {
        syntax("extra words after push or pop");
        return;
      }
      if (verb == "PUSH") {
        cx_.diag.push();
      } else {
        cx_.diag.pop();
      }
      pragmas_.push_back({at.loc, std::to_string(row->option) + ":" + verb + ","});
      return;
    }
    Diagnostics::Control control;
    if (verb == "ENABLE") {
      control = Diagnostics::Control::Enable;
    } else if (verb == "DISABLE") {
      control = Diagnostics::Control::Disable;
    } else if (verb == "ONCE") {
      control = Diagnostics::Control::Once;
    } else if (verb == "ERROR") {
      control = Diagnostics::Control::Error;
    } else {
      syntax("expected push, pop, enable, disable, once or error");
      return;
    }
    if (line.size() != 3 || line[2].kind != Tok::Number) {
      syntax("expected a message number");
      return;
    }
    int number = 0;
    for (char c : line[2].text) {
      if (c < '0' || c > '9' || number > 100000) {
        syntax("expected a message number");
        return;
      }
      number = number * 10 + (c - '0');
    }
    cx_.diag.control(number, control);
    pragmas_.push_back({at.loc, std::to_string(row->option) + ":" + verb + " " + std::to_string(number) + ","});
    return;
  }
  // "#pragma <switch>" or "#pragma <switch>:<value>".
  if (switchPragma_ && (head.kind == Tok::Identifier || head.kind >= Tok::Kw_auto)) {
    bool hasValue = line.size() > 1 && line[1].kind == Tok::Colon;
    std::string value = hasValue ? spellFrom(line, 2) : "";
    std::string item, error;
    if (switchPragma_(upper(name), hasValue ? &value : nullptr, item, error)) {
      if (error.empty() && !hasValue && line.size() > 1) error = "extra words after the switch";
      if (!error.empty()) {
        syntax(error.c_str());
      } else {
        pragmas_.push_back({at.loc, item});
      }
      return;
    }
  }
  cx_.diag.report(head.loc, Msg::UnknownPragma, name.c_str());
}

}  // namespace velmora::fe

#include "switches.h"

namespace velmora::fe {

bool passSwitchPragma(const std::string& name, const std::string* value, std::string& item, std::string& error) {
  // Only a switch of pass 2 or 3 named in full.
  cc::SwitchLookup r = cc::cc_lookup_switch(name);
  if (r.result != cc::SwitchLookup::Found || name != r.row->name) return false;
  const cc::SwitchRow* row = r.row;
  if (!(row->flags & (cc::SW_OPTIMIZER | cc::SW_CODE_GEN))) return false;
  // A value goes to the pass as written ("padbranch:OFF" is one a pass takes
  // although the command line gives none); a required one must be there.
  if (!value && (row->flags & cc::SW_ARG_REQUIRED)) {
    error = "the switch needs a value";
    return true;
  }
  item = std::to_string(row->id);
  if (value) {
    bool quote = value->find_first_of(" ,") != std::string::npos && value->find('"') == std::string::npos;
    item += ":" + (quote ? "\"" + *value + "\"" : *value);
  }
  item += ",";
  return true;
}

}  // namespace velmora::fe
