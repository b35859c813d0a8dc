#include "core/sql/querypart.h"

namespace halvorix::core {

void queryPart::TerminateStatement() {
  if (Tokens.empty() || Tokens.back().Type != tokenTypeComma) return;
  tokenSpan& last = Tokens.back();
  last.Type = tokenTypeQueryTerminator;
  text_[last.Begin] = ';';  // a comma token is the single byte «,»
}

}  // namespace halvorix::core
