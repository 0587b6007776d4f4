#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "platform/values/nombre.h"

class QWidget;

// What the catalogue dialog gives on confirmation: the trimmed name, the description (none when
// blank), the price, the duration (30 when its text is no number), the status and the box's flag.
struct SaisieElementCatalogue {
    QString nom;
    std::optional<QString> description;
    Nombre tarif;
    Nombre duree = 30;
    QString statut;
    bool drapeau = false;
};

// The dialog's texts and its initial values (prices and durations as plain number text).
struct OptionsDialogueCatalogue {
    QString titre;
    QString libelleConfirmer;
    QString indicationNom;
    QString indicationTarif;
    QString libelleDrapeau;
    QString nom;
    QString description;
    QString tarif;
    QString duree = QStringLiteral("30");
    QString statut = QStringLiteral("actif");
    bool drapeau = false;
    // Built under the box and shown only while it is not ticked (the plans' targeting editor); the
    // fields then scroll.
    std::function<QWidget*(QWidget* parent)> sousDrapeau;
};

// A further check of a valid entry before the dialog closes; it may show a message in the dialog
// (its argument) or ask a question over it; false keeps the dialog open.
using VerificationCatalogue = std::function<QCoro::Task<bool>(
    SaisieElementCatalogue saisie, std::function<void(QString)> afficherMessage, QWidget* dialogue)>;

// "dialogueCatalogue": "champNom", "champDescription", "champTarif", "champDuree", "champStatut",
// "caseDrapeau", "messageDialogue", "annuler" and "valider". A blank name or a price that is no number of
// 0 or more: "Nom et tarif valides requis.", the dialog stays. Gives the entry, none when cancelled.
QCoro::Task<std::optional<SaisieElementCatalogue>> demanderElementCatalogue(
    QWidget* parent, OptionsDialogueCatalogue options, VerificationCatalogue verification);
