// PLACEHOLDER (to be replaced)
#include "cli/Commands.h"
int AddCommand(const std::vector<std::string>&) { return 1; }
int DeleteCommand(const std::vector<std::string>&) { return 1; }
