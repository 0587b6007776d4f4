#pragma once

class QString;

// Opens a path of the legal-pages host (a setting) in the web browser; nothing happens when the
// address does not parse or the system cannot open it.
void ouvrirPageLegale(const QString& chemin);
