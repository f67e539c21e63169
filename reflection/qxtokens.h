// Splitting a container's text form into one token per element.
#pragma once
#include "foundation/qxslist.h"
#include "foundation/qxstring.h"

// Tokens are separated by space, tab, line feed and carriage return. Outside
// a token, '"' opens a token that runs to the next '"' and '(' one that runs
// to the next ')', both without their delimiters; any other character starts
// a plain token that runs to the next separator (quotes and parentheses
// inside it are ordinary). There is no escape; a token still open at the end
// runs to the end. tokens is emptied first.
void qxsplittokens(const qxstring& text, qxslist<qxstring>& tokens);
