#pragma once

class Valeur;

// Backend timestamps, at any depth of maps and lists, replaced by their local ISO-8601 text
// (texteIsoLocal); every other value kept as it is.
Valeur convertirPourJson(const Valeur& valeur);
