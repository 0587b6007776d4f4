/*
 * Program entry: the process exits with the code of lancerHote().
 */
#include "host/hote.h"

int main(int argc, char** argv)
{
    return lancerHote(argc, argv);
}
