// PLACEHOLDER (to be replaced)
#include "cli/Commands.h"
int ListSti(const std::string&) { return 1; }
int ExtractSti(const std::string&, const std::string&, const std::vector<std::string>&) { return 1; }
int SheetSti(const std::string&, const std::string&) { return 1; }
