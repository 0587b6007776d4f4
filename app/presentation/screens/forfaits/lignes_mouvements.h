#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "platform/values/nombre.h"

class QVBoxLayout;
class QWidget;

// The history rows shared by the shop's wallet and the network home: "mouvement_<id>" holding the
// label ("titre"), the line under it when there is one ("sousTitre") and the signed amount in bold
// ("montant").

// A wallet movement: "En attente de validation" for "en_attente", "Rejeté" for "rejete" (its amount in
// dark grey), else the date; the amount green from 0, red below.
QWidget* ligneMouvementWallet(const QString& id,
                              const QString& libelle,
                              const QString& statut,
                              const std::optional<QDateTime>& date,
                              Nombre montant,
                              QWidget* parent);
// A credit movement: the date; the amount green from 0, red below.
QWidget* ligneMouvementCredit(const QString& id,
                              const QString& libelle,
                              const std::optional<QDateTime>& date,
                              Nombre montant,
                              QWidget* parent);
// A closed section named nom added to colonne; *ouvert gives its first state and follows its toggle.
// Gives the column of its rows.
QVBoxLayout* historiqueRepliable(
    const QString& nom, const QString& titre, bool* ouvert, QWidget* parent, QVBoxLayout* colonne);
// "Aucun mouvement pour le moment." ("aucunMouvement") in the rows' column.
void ajouterHistoriqueVide(QVBoxLayout* lignes);
