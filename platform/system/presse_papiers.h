#pragma once

#include <QString>

// The text of the system clipboard (a QGuiApplication must exist).
void copierTexte(const QString& texte);
QString texteCopie();
