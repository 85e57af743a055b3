// Writes the seed bodies of fuzz/wirefuzz.h into a folder, as the first corpus of a run.
#include "fuzz/seedfolder.h"
#include "fuzz/wirefuzz.h"

int main(int argc, char **argv)
{
    return sup::fuzz::writeSeedFolder(argc, argv, sup::fuzz::wireSeeds());
}
