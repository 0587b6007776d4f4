/*
 * Repeats a read on the SQLite worker whenever one of its tables is written, and passes the
 * outcome to a callback. surveillerRequete builds a Surveillance, which subscribes to the worker's
 * table announcements and submits the read; surResultat delivers the answer, then starts another
 * run if a write was announced meanwhile. The returned handle owns the watch. The callbacks hold
 * weak pointers to it, so an answer that arrives once the handle is gone is dropped.
 */
#include "platform/sqlite/requete_surveillee.h"

#include <utility>

namespace
{

class Surveillance final : public std::enable_shared_from_this<Surveillance>
{
public:
    Surveillance(TravailleurSqlite& travailleur,
                 QSet<QString> tables,
                 TravailleurSqlite::Travail lecture,
                 TravailleurSqlite::Reponse resultat)
        : m_travailleur(&travailleur)
        , m_jeton(travailleur.jeton())
        , m_tables(std::move(tables))
        , m_lecture(std::move(lecture))
        , m_resultat(std::move(resultat))
    {
    }

    // Kept out of the constructor because weak_from_this() works only once make_shared has
    // finished.
    void demarrer()
    {
        std::weak_ptr<Surveillance> faible = weak_from_this();
        m_ecoute = m_travailleur->tablesModifiees().ecouter([faible](const QSet<QString>& tables) {
            if (auto s = faible.lock())
                s->surModification(tables);
        });
        lancer();
    }

    void arreter()
    {
        m_actif = false;
        m_ecoute.annuler();
    }

private:
    void surModification(const QSet<QString>& tables)
    {
        if (!m_actif || !tables.intersects(m_tables))
            return;
        // Three announcements during one run set the same flag, so they cost one further run, not
        // three.
        if (m_enCours)
            m_aRelancer = true;
        else
            lancer();
    }

    void lancer()
    {
        // Once the token has expired, m_travailleur points to a destroyed worker.
        if (m_jeton.expired())
            return;
        m_enCours = true;
        m_aRelancer = false;
        std::weak_ptr<Surveillance> faible = weak_from_this();
        m_travailleur->soumettre(m_lecture, [faible](std::exception_ptr erreur) {
            if (auto s = faible.lock())
                s->surResultat(erreur);
        });
    }

    void surResultat(std::exception_ptr erreur)
    {
        m_enCours = false;
        if (!m_actif)
            return;
        if (erreur) {
            // Stopping first means no later write can start a run after the error.
            arreter();
            m_resultat(erreur);
            return;
        }
        // The listener may stop the watch while it is called: keep this alive until the end.
        auto garde = shared_from_this();
        m_resultat(nullptr);
        if (m_actif && m_aRelancer)
            lancer();
    }

    TravailleurSqlite* m_travailleur;
    std::weak_ptr<void> m_jeton;
    QSet<QString> m_tables;
    TravailleurSqlite::Travail m_lecture;
    TravailleurSqlite::Reponse m_resultat;
    Abonnement m_ecoute;
    bool m_actif = true;
    bool m_enCours = false;
    bool m_aRelancer = false;
};

} // namespace

Abonnement surveillerRequete(TravailleurSqlite& travailleur,
                             QSet<QString> tablesLues,
                             TravailleurSqlite::Travail lecture,
                             TravailleurSqlite::Reponse resultat)
{
    auto surveillance = std::make_shared<Surveillance>(travailleur, std::move(tablesLues), std::move(lecture),
                                                       std::move(resultat));
    surveillance->demarrer();
    return Abonnement([surveillance]() { surveillance->arreter(); });
}
