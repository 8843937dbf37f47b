/*
 * Binds each of the four search commands to its handler function; the handlers find the main
 * window through Form1 rather than through the form passed here.
 */
#include "search/SearchCommands.h"

#include "app/Main.h"
#include "search/Findvid.h"
#include "search/Fndrez.h"
#include "search/Srcallwords.h"
#include "search/Srcword.h"

void connectSearchCommands(TForm1& form) {
    form.connectCommand(Cmd::WordSearch, WordSearchCommand);
    form.connectCommand(Cmd::SearchResults, SearchResultsCommand);
    form.connectCommand(Cmd::TermSearch, TermSearchCommand);
    form.connectCommand(Cmd::PatternSearch, PatternSearchCommand);
}
