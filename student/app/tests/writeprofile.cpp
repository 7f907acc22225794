// Writes a profile file as the program stores it, for the start-and-quit test to start on
// players it made beforehand.
//   tonvale_write_profile <file> <line>...   the lines, each ended by CR LF
#include "common/storedtext/storedtext.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: tonvale_write_profile <file> <line>...\n", stderr);
        return 2;
    }
    QString text;
    for (int i = 2; i < argc; ++i) text += QString::fromLocal8Bit(argv[i]) + common::CRLF;
    QString why;
    if (!common::SaveStoredText(QString::fromLocal8Bit(argv[1]), text, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    return 0;
}
