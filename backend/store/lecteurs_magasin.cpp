#include "backend/store/lecteurs_magasin.h"

#include "backend/store/depot_documents.h"
#include "platform/postgres/ouverture_base.h"

LecteurMagasin::LecteurMagasin() = default;

LecteurMagasin::~LecteurMagasin()
{
    depot.reset(); // its statements before their connection
}

LecteursMagasin::LecteursMagasin(QString fichier, QString postgres, const DepotDocuments& modele)
    : m_fichier(std::move(fichier))
    , m_postgres(std::move(postgres))
    , m_modele(modele)
{
}

LecteursMagasin::~LecteursMagasin() = default;

std::unique_ptr<LecteurMagasin> LecteursMagasin::prendre()
{
    {
        const std::lock_guard verrou(m_verrou);
        if (!m_libres.empty()) {
            std::unique_ptr<LecteurMagasin> l = std::move(m_libres.back());
            m_libres.pop_back();
            return l;
        }
    }
    auto l = std::make_unique<LecteurMagasin>();
    l->base = ouvrirLectureSql(m_fichier, m_postgres);
    l->depot = std::make_unique<DepotDocuments>(*l->base, m_modele.composites());
    return l;
}

void LecteursMagasin::rendre(std::unique_ptr<LecteurMagasin> lecteur)
{
    const std::lock_guard verrou(m_verrou);
    m_libres.push_back(std::move(lecteur));
}
