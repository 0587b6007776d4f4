#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/values/nombre.h"

class Carte;

// A help article (`articles_aide/{id}`): a text of a category, found by its title and keywords, shown in
// `ordre` and aimed at some audiences (empty: everyone).
struct AppArticleAide {
    QString id;
    QString titre;
    QString categorie;
    QStringList motsCles;
    QString contenu;
    Nombre ordre;
    bool actif = true;
    QStringList publicCible;

    // A field of the wrong kind throws ErreurValeur.
    static AppArticleAide depuisFirestore(const QString& id, const Carte& donnees);

    // The normalised, trimmed query in the normalised title or in one keyword; an empty query matches.
    bool correspondARecherche(const QString& requete) const;
    bool visiblePour(const std::optional<QString>& audience) const;
    // The JSON form of the import and the export.
    Carte versJson() const;

    friend bool operator==(const AppArticleAide& a, const AppArticleAide& b)
    {
        return a.id == b.id && a.titre == b.titre && a.categorie == b.categorie && a.motsCles == b.motsCles &&
               a.contenu == b.contenu && a.ordre.identique(b.ordre) && a.actif == b.actif &&
               a.publicCible == b.publicCible;
    }
};

// The articles by ordre, compared by value (stable for equal ones).
void trierParOrdre(QList<AppArticleAide>& articles);
// The articles gathered by category: categories in the order of their first article, each keeping the
// list's order.
QList<std::pair<QString, QList<AppArticleAide>>> grouperParCategorie(const QList<AppArticleAide>& articles);
// The JSON forms sorted by categorie (plain text, case-sensitive), then ordre.
QList<Carte> articlesPourExport(QList<AppArticleAide> articles);

// The editor's fifteen categories, in order.
const QStringList& categoriesAide();
// The keywords text cut at every ",", pieces trimmed, empty ones dropped.
QStringList lireMotsCles(const QString& texte);
// The trimmed text as an integer or a real; 0 when it is no number.
Nombre lireOrdre(const QString& texte);
// Whether a body line is a step: once trimmed, digits, "." or ")", then a white space.
bool estEtape(const QString& ligne);
