// Writes the seed requests of fuzz/httpfuzz.h into a folder, as the first corpus of a run.
#include "fuzz/httpfuzz.h"
#include "fuzz/seedfolder.h"

int main(int argc, char **argv)
{
    return sup::fuzz::writeSeedFolder(argc, argv, sup::fuzz::httpSeeds());
}
