#pragma once

#include <QString>

class MagasinDocuments;

// Writes the starting lists into the reference collections of the project that are empty: devises
// (ids = codes), secteurs_activite (generated ids) and pays (ids = codes, the default currency only
// when it is a stored currency). One store transaction; collections that hold a document are left
// alone; when servers sharing a database seed at once, one writes and the others find it done. The audit
// fields name the server as author. Gives the number of documents written.
int semerReferencesSiVides(MagasinDocuments& magasin, const QString& projet);
