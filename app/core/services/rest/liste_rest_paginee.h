/*
 * Keeps a date-sorted list in memory and grows it by cursor pages, publishing the items through
 * one stream and the loading state through another. Refreshing and loading more share a single
 * task slot, so the two never run together, while a single document can be read and inserted
 * beside them. Each operation waits for its reader, checks that the list was not closed meanwhile,
 * then publishes the items before the state, because the state is computed from the stored items.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include <QDebug>
#include <QList>
#include <QSet>

#include "app/core/services/rest/etat_listes_rest.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/nom_type_erreur.h"
#include "platform/state/tache_partagee.h"
#include "platform/values/valeur.h"

template <typename T> struct PageRest {
    // Handed back to the loader to get the page that follows this one; the first page is asked for
    // without a cursor.
    std::optional<Valeur> curseur;
    QList<T> elements;
    bool suite = false;
};

// A list read page by page (50 a page, 200 at most), newest first. Made with std::make_shared.
template <typename T>
class ListeRestPaginee : public SourceRestPaginee, public std::enable_shared_from_this<ListeRestPaginee<T>>
{
public:
    static constexpr int taillePage = 50;
    static constexpr int plafond = 200;
    using ChargeurPage = std::function<QCoro::Task<PageRest<T>>(std::optional<Valeur> curseur, int taille)>;
    using FonctionDate = std::function<std::optional<Horodatage>(const T&)>;
    using FonctionId = std::function<QString(const T&)>;
    using LecteurUn = std::function<QCoro::Task<std::optional<T>>(QString id)>;

    ListeRestPaginee(ChargeurPage chargeur, FonctionDate date, FonctionId id, LecteurUn lireUn = {})
        : m_chargeur(std::move(chargeur))
        , m_date(std::move(date))
        , m_id(std::move(id))
        , m_lireUn(std::move(lireUn))
    {
    }

    Flux<QList<T>> flux() const { return fluxDepuisCourant(m_elements, m_erreur, m_emetteur.flux()); }
    const ValeurEcoutable<EtatListePaginee>& etat() const { return m_etat; }
    const std::optional<QList<T>>& elements() const { return m_elements; }

    QCoro::Task<void> actualiser()
    {
        return enVol([](auto soi) { return soi->chargerPremiere(); });
    }
    QCoro::Task<void> voirPlus()
    {
        return enVol([](auto soi) { return soi->chargerSuivante(); });
    }

    QCoro::Task<void> ajouterDocument(QString id) override
    {
        // Holds the list for the whole coroutine, since the caller may drop its pointer during the
        // read.
        auto soi = this->shared_from_this();
        // Without a reader for one document, or before a first page has been published, the call
        // does nothing.
        if (!m_lireUn || !m_elements)
            co_return;
        std::exception_ptr echec;
        std::optional<T> lu;
        try {
            lu = co_await m_lireUn(id);
        } catch (...) {
            echec = std::current_exception();
        }
        if (soi->m_ferme)
            co_return;
        if (echec) {
            qDebug().noquote() << QStringLiteral("Ajout d'un document REST en échec : ") +
                                      nomTypeErreur(echec);
            publierEtat(false, FirestoreRestLectureService::messageErreur(echec));
            co_return;
        }
        if (!lu)
            co_return;
        // The fresh copy replaces a loaded one of the same id. m_elements is read after the wait,
        // so a page published meanwhile is kept, and publierElements then puts the document at its
        // place by date.
        QList<T> liste{*lu};
        for (const T& element : *m_elements)
            if (m_id(element) != id)
                liste.push_back(element);
        publierElements(std::move(liste));
        publierEtat(false, std::nullopt);
    }

    void fermer() override
    {
        // Set before the streams end: an operation still waiting on its reader sees it on resuming
        // and publishes nothing.
        m_ferme = true;
        m_emetteur.terminer();
        m_etat.fermer();
    }

private:
    template <typename F> QCoro::Task<void> enVol(F operation)
    {
        auto soi = this->shared_from_this();
        // An operation asked for while another is running is not queued: the caller just waits for
        // the running one. Calling voirPlus during a refresh therefore ends with that refresh,
        // without loading a further page.
        if (!m_enVol.valide() || m_enVol.terminee())
            m_enVol = TachePartagee<bool>(operation(soi));
        // A copy of the handle, because m_enVol can be given a new task by a later call.
        const TachePartagee<bool> enCours = m_enVol;
        co_await enCours.attendre();
    }

    QCoro::Task<bool> chargerPremiere()
    {
        auto soi = this->shared_from_this();
        publierEtat(true, std::nullopt);
        std::exception_ptr echec;
        PageRest<T> page;
        try {
            page = co_await m_chargeur(std::nullopt, taillePage);
        } catch (...) {
            echec = std::current_exception();
        }
        if (m_ferme)
            co_return false;
        if (echec) {
            echouer(echec);
            co_return false;
        }
        // The page replaces the list when no more than one page was loaded or when nothing follows
        // it on the server. Otherwise, say 120 items loaded and a full first page of 50, the older
        // items are merged in, and m_curseur and m_suite stay as they are so that voirPlus goes on
        // after the oldest loaded item.
        if (!m_elements || m_elements->size() <= taillePage || !page.suite) {
            m_curseur = page.curseur;
            m_suite = page.suite;
            publierElements(page.elements);
        } else {
            publierElements(fusion(page));
        }
        publierEtat(false, std::nullopt);
        co_return true;
    }

    QCoro::Task<bool> chargerSuivante()
    {
        auto soi = this->shared_from_this();
        if (!m_elements || !m_suite || m_elements->size() >= plafond)
            co_return false;
        // The previous error stays shown while the next page loads.
        publierEtat(true, m_etat.valeur().erreur);
        const qsizetype charges = m_elements->size();
        // Shortens the last page so as not to pass the ceiling: 150 loaded items still ask for 50,
        // 170 ask for 30.
        const int taille = charges <= plafond - taillePage ? taillePage : static_cast<int>(plafond - charges);
        std::exception_ptr echec;
        PageRest<T> page;
        try {
            page = co_await m_chargeur(m_curseur, taille);
        } catch (...) {
            echec = std::current_exception();
        }
        if (m_ferme)
            co_return false;
        if (echec) {
            echouer(echec);
            co_return false;
        }
        // A page can repeat loaded documents when the collection moved between two reads; the
        // loaded copy is then kept.
        QSet<QString> ids;
        for (const T& element : *m_elements)
            ids.insert(m_id(element));
        QList<T> liste = *m_elements;
        for (const T& element : page.elements)
            if (!ids.contains(m_id(element)))
                liste.push_back(element);
        // A page without a cursor leaves the former position in place.
        if (page.curseur)
            m_curseur = page.curseur;
        m_suite = page.suite;
        publierElements(std::move(liste));
        publierEtat(false, std::nullopt);
        co_return true;
    }

    // The first page, then the older loaded items it does not hold.
    QList<T> fusion(const PageRest<T>& page) const
    {
        QList<T> liste = page.elements;
        // The date of the page's last item marks how far down the page reaches. An empty page or
        // an undated last item gives no such mark, and the page is returned alone.
        const std::optional<Horodatage> limite =
            page.elements.isEmpty() ? std::nullopt : m_date(page.elements.back());
        if (!limite)
            return liste;
        QSet<QString> ids;
        for (const T& element : page.elements)
            ids.insert(m_id(element));
        // Only items dated strictly before the mark are kept. With a page ending at 10:00, a
        // loaded item of 09:59 stays, while one of 10:05 that the page does not hold is dropped,
        // as is an undated one.
        for (const T& element : *m_elements) {
            const std::optional<Horodatage> date = m_date(element);
            if (!ids.contains(m_id(element)) && date && *date < *limite)
                liste.push_back(element);
        }
        return liste;
    }

    void echouer(std::exception_ptr echec)
    {
        qDebug().noquote() << QStringLiteral("Lecture REST paginée en échec : ") + nomTypeErreur(echec);
        // The item stream fails only while there is no list to show; later failures leave the
        // items in place and appear in the state alone.
        if (!m_elements) {
            m_erreur = echec;
            m_emetteur.echouer(echec);
        }
        publierEtat(false, FirestoreRestLectureService::messageErreur(echec));
    }

    void publierElements(QList<T> liste)
    {
        // Newest first, an undated item counting as a default Horodatage; the stable sort keeps
        // the incoming order of equal dates.
        std::stable_sort(liste.begin(), liste.end(), [this](const T& a, const T& b) {
            return m_date(a).value_or(Horodatage()) > m_date(b).value_or(Horodatage());
        });
        // flux() starts from m_elements and m_erreur, so both are up to date before the emission,
        // and an old failure does not outlive a successful read.
        m_elements = std::move(liste);
        m_erreur = nullptr;
        m_emetteur.emettre(*m_elements);
    }

    void publierEtat(bool enCours, std::optional<QString> erreur)
    {
        // With m_suite true, 120 items publish "more can be loaded" and 200 publish "ceiling
        // reached" instead; with m_suite false both are false.
        const qsizetype n = m_elements ? m_elements->size() : 0;
        m_etat.publier(
            {enCours, std::move(erreur), m_suite && n < plafond, m_suite && n >= plafond, plafond});
    }

    ChargeurPage m_chargeur;
    FonctionDate m_date;
    FonctionId m_id;
    LecteurUn m_lireUn;
    std::optional<QList<T>> m_elements;
    std::optional<Valeur> m_curseur;
    bool m_suite = false;
    std::exception_ptr m_erreur;
    TachePartagee<bool> m_enVol;
    Emetteur<QList<T>> m_emetteur;
    ValeurEcoutable<EtatListePaginee> m_etat;
    bool m_ferme = false;
};
