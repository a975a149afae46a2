// expr_parser_internal.h - between the expression grammar and its runner.
//
// The grammar (expr_grammar.y) gives the runner its parse function and
// takes the entry mode that cmp_str reads from a text's first character.
#pragma once

namespace tmr {

// Runs the expression grammar on the lexer's input (0 accepted, else not).
int exp_run();

// The mode of the next parse: the text's first character '@', '*', '<',
// '%', '#' or '>'; any other value (0) parses assignment lines. Taken by
// the parse's first token; cleared by it.
void exp_mode(int mode_char);

// 1 when `c` is one of the mode characters, else 0.
int exp_is_mode(int c);

}  // namespace tmr
