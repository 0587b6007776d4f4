#include "platform/postgres/lecteurs_sql.h"

#include "platform/postgres/ouverture_base.h"

LecteursSql::LecteursSql(QString fichierSqlite, QString conninfo)
    : m_fichier(std::move(fichierSqlite))
    , m_conninfo(std::move(conninfo))
{
}

LecteursSql::~LecteursSql() = default;

std::unique_ptr<BaseSql> LecteursSql::prendre()
{
    {
        const std::lock_guard verrou(m_verrou);
        if (!m_libres.empty()) {
            std::unique_ptr<BaseSql> base = std::move(m_libres.back());
            m_libres.pop_back();
            return base;
        }
    }
    return ouvrirLectureSql(m_fichier, m_conninfo);
}

void LecteursSql::rendre(std::unique_ptr<BaseSql> base)
{
    const std::lock_guard verrou(m_verrou);
    m_libres.push_back(std::move(base));
}
