#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QString>

#include "backend/store/ecriture.h"
#include "backend/store/magasin_documents.h"

struct TravailDeclencheur;

// One reaction to written documents: which paths it watches and the writes it makes for one of them
// (reading the store as it is when the work runs).
struct Declencheur {
    std::function<bool(const QString& chemin)> concerne;
    std::function<QList<Ecriture>(MagasinDocuments& magasin, const TravailDeclencheur& travail)> reagir;
};

// Runs the triggers after the commits that cause them, in commit order: the store records the work
// in its outbox inside each commit; the change feed wakes the dispatcher, which commits each work's
// effects together with the work's removal from the outbox. Work left by a stop runs at start.
// Lives on the store's thread; the store must outlive it.
class RepartiteurDeclencheurs final
{
public:
    RepartiteurDeclencheurs(MagasinDocuments& magasin, std::vector<Declencheur> declencheurs);
    ~RepartiteurDeclencheurs();
    RepartiteurDeclencheurs(const RepartiteurDeclencheurs&) = delete;
    RepartiteurDeclencheurs& operator=(const RepartiteurDeclencheurs&) = delete;

private:
    void traiterEnAttente();

    MagasinDocuments& m_magasin;
    std::vector<Declencheur> m_declencheurs;
    int m_abonnement = 0;
    bool m_enCours = false;
};

// The triggers of the system.
std::vector<Declencheur> declencheursSysteme();
// What the system decides inside each commit (see MagasinDocuments::EtapeValidation).
MagasinDocuments::EtapeValidation etapeValidationSysteme();
