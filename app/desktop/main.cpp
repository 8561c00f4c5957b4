// Entry point of the desktop edition.
#include <cstdio>

int main()
{
    std::printf("vastmerel %s\n", VM_VERSION);
    return 0;
}
