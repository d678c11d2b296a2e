#include "formats/Ja.h"

int TJa::Open(std::string, std::int32_t) { return 0; }
int TJa::Extract(const TNameList&) { return 0; }
int TJa::Extract2(const TNameList&) { return 0; }
int TJa::Reserved1(void*) { return 0; }
int TJa::Delete(const TNameList&) { return 0; }
int TJa::Reserved2(void*) { return 0; }
int TJa::Add(const TNameList&, std::int32_t, const char* const*) { return 0; }
int TJa::Reserved3(void*) { return 0; }
int TJa::List() { return 0; }
