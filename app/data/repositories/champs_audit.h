#pragma once

#include <QString>

class Carte;

// Adds the audit fields of a write by the application: appareil_id (the device identifier,
// "appareil-inconnu" when there is none), auteur_id and modif_timestamp (server time).
void ajouterChampsAudit(Carte& champs, const QString& auteurId);
