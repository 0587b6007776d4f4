#include "app/main.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int lancerTalvo(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo"));
    QMainWindow fenetre;
    fenetre.setWindowTitle(QStringLiteral("TALVO"));
    auto* cadre = new QLabel(QStringLiteral("TALVO"), &fenetre);
    cadre->setAlignment(Qt::AlignCenter);
    fenetre.setCentralWidget(cadre);
    fenetre.resize(1280, 720);
    fenetre.show();
    return application.exec();
}
