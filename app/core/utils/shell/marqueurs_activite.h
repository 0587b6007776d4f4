#pragma once

#include <QString>

class Carte;
class QDate;
class Valeur;

// A local date as the activity markers store it: the year as a plain number, then the month and
// the day on two digits, joined by hyphens (2026-03-07).
QString texteJourActivite(const QDate& jour);

// The update to write on a shop document for an activity on that day, given the document's stored
// jours_actifs_recents (null when absent): derniere_connexion set to the server time and, when the
// day is not listed yet, the list with the day added, sorted in ascending text order and cut to its
// 60 last entries. A stored value that is not a list of texts throws ErreurValeur.
Carte miseAJourActiviteBoutique(const Valeur& joursActifsStockes, const QDate& aujourdhui);
