#pragma once

class RegistreFonctions;

// The stock postings: enregistrerEntreeRapide, enregistrerSortieStock,
// enregistrerTransfertIntraBoutique and cloturerProduction. Each checks the caller's right in the shop,
// changes the article's stock document and journals its movements in its one transaction.
void enregistrerFonctionsStock(RegistreFonctions& registre);
