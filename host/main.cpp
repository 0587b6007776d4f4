#include "app/main.h"

int main(int argc, char** argv)
{
    return lancerTalvo(argc, argv);
}
