/*
 * The entry point hands straight to app_main, whose run ends the process itself.
 */
#include "app/startup.h"

int main() { kelvaro::app_main(); }
