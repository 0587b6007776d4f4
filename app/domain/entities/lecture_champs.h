#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Carte;
class Horodatage;
class Nombre;
class Valeur;
using Liste = std::vector<Valeur>;

// Typed reads of document fields for the records. A null value counts as absent; a value of another
// type throws ErreurValeur "<quoi> : le champ <cle> doit être ...".
std::optional<QString> lireTexteOptionnel(const Carte& donnees, const QString& cle, const QString& quoi);
QString lireTexte(const Carte& donnees, const QString& cle, const QString& defaut, const QString& quoi);
std::optional<bool> lireBooleenOptionnel(const Carte& donnees, const QString& cle, const QString& quoi);
std::optional<Horodatage>
lireHorodatageOptionnel(const Carte& donnees, const QString& cle, const QString& quoi);
// The timestamp as a local date-time.
std::optional<QDateTime>
lireDateLocaleOptionnelle(const Carte& donnees, const QString& cle, const QString& quoi);
// A list of texts; an empty list when absent.
QStringList lireListeTextes(const Carte& donnees, const QString& cle, const QString& quoi);
// An integer or a real, kept as stored.
std::optional<Nombre> lireNombreOptionnel(const Carte& donnees, const QString& cle, const QString& quoi);
Nombre lireNombre(const Carte& donnees, const QString& cle, Nombre defaut, const QString& quoi);
// A map; an empty map when absent.
Carte lireCarte(const Carte& donnees, const QString& cle, const QString& quoi);
// The map a value holds: none when null; anything else throws "<quoi> : le champ <cle> doit être une table.".
// The pointer lives as long as the value.
const Carte* carteOuAucune(const Valeur& valeur, const QString& cle, const QString& quoi);
// A list of maps; an empty list when absent.
QList<Carte> lireListeCartes(const Carte& donnees, const QString& cle, const QString& quoi);
// The same maps read in place, without copies; the pointers live as long as donnees.
std::vector<const Carte*> cartesDeListe(const Carte& donnees, const QString& cle, const QString& quoi);

// The list value of these texts, in order.
Liste listeDeTextes(const QStringList& textes);

// The text form of a scalar: a text as it is, a number as texteNombre prints it, a boolean as
// "true" or "false"; the default for null and for any other type.
QString formeTexte(const Valeur& v, const QString& defaut = {});

// The nearest whole number, halves away from zero; none for what is not a finite number, and the
// bounds of the integer range for reals beyond them.
std::optional<qint64> entierArrondi(const Valeur& v);

// The whole text form of a value, as a map prints: "{mode: libre, fond_defaut_enc: null, seuil: 150.0}",
// lists as "[a, b]", nested maps likewise; key order and the written form of numbers show.
QString texteComplet(const Valeur& v);
