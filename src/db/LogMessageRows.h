#pragma once
// Splits one log message into the rows of the database log (about 130 characters each).

#include <string>
#include <vector>

// Runs of spaces become one space; a message of n characters gets ceil(n / 130) rows, its words
// shared out so that every row gets about the same number of characters (a row takes no more than
// twice that, further rows are added instead); a word of more than 128 characters is cut into pieces of 128, each
// followed by "-" and each but the first also preceded by "-". Every row but the first begins
// with the continuation mark U+02C7, every row but the last ends with "^". Lengths count UTF-8
// characters, and text is only ever cut between characters. An empty message gives no row.
std::vector<std::string> SplitLogMessage(const std::string& message);
