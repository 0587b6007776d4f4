#pragma once

#include <QByteArray>
#include <QByteArrayView>

class Carte;

// A document's "fields" object as typed REST JSON text, read and written without the JSON library's
// tree. Writing gives champsVersJsonRest(c).dump() byte for byte; reading gives what
// champsDepuisJsonRest gives for the parsed text. The rare forms (bytes, geo points, alternative
// spellings) and any fault go through the JSON library, which also gives the errors.
Carte champsDepuisTexteJsonRest(QByteArrayView texte);
QByteArray texteChampsJsonRest(const Carte& champs);
// Whether the text is byte for byte what texteChampsJsonRest writes for the fields it holds: then
// champsDepuisTexteJsonRest reads it without fault and an answer may pass it on as it is. Checked
// without building the fields.
bool estTexteChampsJsonRest(QByteArrayView texte);
// Appends the fields' text to sortie.
void ecrireChampsJsonRest(QByteArray& sortie, const Carte& champs);
// Appends UTF-8 text as a JSON string, escaped as the JSON library's dump() escapes it.
void ecrireChaineJson(QByteArray& sortie, QByteArrayView utf8);
