#pragma once

#include <functional>

#include <QByteArray>

#include "backend/http/controle_acces.h"

class MagasinDocuments;
class ReglesAcces;
class ServiceComptes;

// Access control of the served APIs: the caller is the verified ID token of the Authorization header
// ("Bearer" or "Firebase" scheme; a token that does not verify answers UNAUTHENTICATED), and every
// read, query and write is decided by ReglesAcces (a refusal answers PERMISSION_DENIED). The accounts
// endpoints carry their tokens in their bodies and are resolved as anonymous here.
// An administrator token may be configured (tests of the store use one); none is built in, and none
// is accepted when it is empty.
class ControleAccesRegles final : public ControleAcces
{
public:
    ControleAccesRegles(ServiceComptes& comptes,
                        MagasinDocuments& magasin,
                        QByteArray jetonAdministrateur = {});

    Appelant resoudre(const RequeteHttp& requete) override;
    void verifierLecture(const Appelant& appelant, const QString& projet, const QString& chemin) override;
    void verifierRequete(const Appelant& appelant,
                         const QString& projet,
                         const RequeteStructuree& requete) override;
    void verifierEcriture(const Appelant& appelant,
                          const QString& projet,
                          const QString& chemin,
                          const std::optional<DocumentStocke>& avant,
                          const std::optional<DocumentStocke>& apres) override;
    void verifierTransaction(const Appelant& appelant, const QString& projet) override;

    // A rule of tests, checked after the access rules for client writes: true refuses the write that
    // turns avant into apres (none: absent). None by default.
    using RefusEcritureEssai = std::function<bool(
        const QString& chemin, const std::optional<Carte>& avant, const std::optional<Carte>& apres)>;
    void definirRefusEcritureEssai(RefusEcritureEssai refus) { m_refusEssai = std::move(refus); }

    // The rules reading the documents of that project.
    ReglesAcces regles(const QString& projet) const;
    // Throws PERMISSION_DENIED.
    [[noreturn]] static void refuser();

private:
    ServiceComptes& m_comptes;
    MagasinDocuments& m_magasin;
    QByteArray m_jetonAdministrateur;
    RefusEcritureEssai m_refusEssai;
};
