// PLACEHOLDER (to be replaced): page export and listing.
#include "formats/Sti.h"

int TSti::Extract(const TNameList&) { return 0; }
int TSti::List() { return 0; }
std::string TSti::ListText() const { return {}; }
