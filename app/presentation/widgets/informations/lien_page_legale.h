#pragma once

class QLabel;
class QString;
class QWidget;

// Opens a path of the legal-pages host in the browser. When no program opens it, its address is copied
// to the clipboard and the message bar of depuis's window says so; an address that does not parse
// does nothing.
void ouvrirPageLegale(QWidget* depuis, const QString& chemin);
// "J'accepte les Conditions Générales d'Utilisation et la Politique de Confidentialité", the two names
// links to their legal pages' paths (linkActivated gives the path).
QLabel* texteAcceptationPagesLegales(QWidget* parent);
