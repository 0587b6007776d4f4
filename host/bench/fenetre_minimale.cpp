// The reference of talvo-bench-demarrage: a minimal Qt widget program that shows one window.

#include <QApplication>
#include <QWidget>

#include "host/bench/premiere_peinture.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    signalerPremierePeinture();
    QWidget fenetre;
    fenetre.resize(1280, 800);
    fenetre.show();
    return QApplication::exec();
}
