#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "backend/functions/commun/extras_appel.h"
#include "backend/store/document_stocke.h"
#include "backend/store/ecriture.h"
#include "backend/store/moteur_requetes.h"
#include "backend/store/requete_structuree.h"

struct Identite;
class MagasinDocuments;
class ServiceComptes;

// What a server function works with: its caller (nullptr when nobody is signed in), the store
// through one transaction (reads are checked at commit, writes are kept and committed together when
// the function returns) and the accounts service. Valid only while the function runs.
class ContexteFonction final
{
public:
    ContexteFonction(const Identite* appelant,
                     const QString& projet,
                     MagasinDocuments& magasin,
                     ServiceComptes& comptes,
                     QByteArray transaction,
                     QString adresse = {},
                     ExtrasAppel extras = {});

    const Identite* appelant() const { return m_appelant; }
    // The caller's IP address, empty when unknown.
    const QString& adresse() const { return m_adresse; }
    const QString& projet() const { return m_projet; }
    ServiceComptes& comptes() { return m_comptes; }
    // The file storage; throws INTERNAL when the call came without one.
    StockageFichiers& stockage();
    const QString& racine() const { return m_extras.racine; }
    // What the function's preparation gave (null without one).
    const Valeur& preparation() const { return m_extras.preparation; }

    std::optional<DocumentStocke> lire(const QString& chemin);
    ResultatRequete executer(const RequeteStructuree& requete);
    // Every document below the document, at any depth.
    QList<DocumentStocke> descendants(const QString& cheminDocument);
    void ecrire(Ecriture ecriture);
    // The store's clock.
    Horodatage maintenant();

    const QList<Ecriture>& ecritures() const { return m_ecritures; }

    // Undoes an effect outside the store (an account created) when this run's writes are not committed:
    // the function throws or the commit fails. Run by the registry, last registered first.
    void siNonValide(std::function<void()> annulation);
    void annulerEffetsExternes();

private:
    const Identite* m_appelant;
    QString m_projet;
    MagasinDocuments& m_magasin;
    ServiceComptes& m_comptes;
    QByteArray m_transaction;
    QString m_adresse;
    ExtrasAppel m_extras;
    QList<Ecriture> m_ecritures;
    QList<std::function<void()>> m_annulations;
};
