#include "backend/auth/limiteur_tentatives.h"

#include <algorithm>
#include <utility>

#include "backend/auth/erreur_comptes.h"

namespace
{

constexpr int ecrituresEntreNettoyages = 1024;

QString cleEmail(const QString& email)
{
    return QStringLiteral("e:") + email;
}

QString cleAdresse(const QString& adresse)
{
    return QStringLiteral("a:") + adresse;
}

[[noreturn]] void refuser()
{
    throw ErreurComptes(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
}

} // namespace

LimiteurTentatives::LimiteurTentatives(LimitesTentatives limites)
    : m_limites(limites)
{
}

void LimiteurTentatives::verifierConnexion(const QString& email,
                                           const QString& adresse,
                                           qint64 maintenantMs) const
{
    if (estBloque(cleEmail(email), maintenantMs) ||
        (!adresse.isEmpty() && estBloque(cleAdresse(adresse), maintenantMs)))
        refuser();
}

void LimiteurTentatives::noterEchecConnexion(const QString& email,
                                             const QString& adresse,
                                             qint64 maintenantMs)
{
    noterEchec(cleEmail(email), m_limites.echecsParCompte, maintenantMs);
    if (!adresse.isEmpty())
        noterEchec(cleAdresse(adresse), m_limites.echecsParAdresse, maintenantMs);
}

void LimiteurTentatives::noterReussiteConnexion(const QString& email)
{
    m_echecs.remove(cleEmail(email));
}

void LimiteurTentatives::noterDemandeCode(const QString& telephone,
                                          const QString& adresse,
                                          qint64 maintenantMs)
{
    if (!compterDemande(QStringLiteral("t:") + telephone, m_limites.codesParNumero, maintenantMs))
        refuser();
    if (!adresse.isEmpty() && !compterDemande(cleAdresse(adresse), m_limites.codesParAdresse, maintenantMs))
        refuser();
}

bool LimiteurTentatives::noterEchecCode(const QByteArray& session)
{
    const int essais = ++m_essaisCode[session];
    if (essais < m_limites.essaisCodeTelephone)
        return false;
    m_essaisCode.remove(session);
    return true;
}

void LimiteurTentatives::oublierCode(const QByteArray& session)
{
    m_essaisCode.remove(session);
}

void LimiteurTentatives::noterEchec(const QString& cle, int seuil, qint64 maintenantMs)
{
    oublierAnciens(maintenantMs);
    Echecs& e = m_echecs[cle];
    if (estOublie(e, maintenantMs))
        e = {};
    e.nombre += 1;
    e.dernierMs = maintenantMs;
    if (e.nombre < seuil)
        return;
    // The first lock at the threshold, then twice as long for every further failure.
    const int doublements = std::min(e.nombre - seuil, 30);
    const qint64 blocage = std::min(m_limites.blocageSecondes << doublements, m_limites.blocageMaxSecondes);
    e.bloqueJusquaMs = maintenantMs + blocage * 1000;
}

bool LimiteurTentatives::estOublie(const Echecs& e, qint64 maintenantMs) const
{
    return e.bloqueJusquaMs <= maintenantMs &&
           e.dernierMs + m_limites.blocageMaxSecondes * 1000 <= maintenantMs;
}

bool LimiteurTentatives::estBloque(const QString& cle, qint64 maintenantMs) const
{
    const auto it = m_echecs.constFind(cle);
    return it != m_echecs.constEnd() && it->bloqueJusquaMs > maintenantMs;
}

bool LimiteurTentatives::compterDemande(const QString& cle, int limite, qint64 maintenantMs)
{
    oublierAnciens(maintenantMs);
    QList<qint64>& demandes = m_demandes[cle];
    const qint64 debutFenetre = maintenantMs - m_limites.fenetreCodesSecondes * 1000;
    demandes.removeIf([debutFenetre](qint64 t) { return t <= debutFenetre; });
    if (demandes.size() >= limite)
        return false;
    demandes.append(maintenantMs);
    return true;
}

void LimiteurTentatives::oublierAnciens(qint64 maintenantMs)
{
    if (++m_ecrituresDepuisNettoyage < ecrituresEntreNettoyages)
        return;
    m_ecrituresDepuisNettoyage = 0;
    m_echecs.removeIf([this, maintenantMs](const auto& it) { return estOublie(it.value(), maintenantMs); });
    const qint64 oubliDemandes = maintenantMs - m_limites.fenetreCodesSecondes * 1000;
    m_demandes.removeIf([oubliDemandes](const auto& it) {
        return it.value().isEmpty() || it.value().last() <= oubliDemandes;
    });
}
