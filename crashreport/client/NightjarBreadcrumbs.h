#pragma once

#include "crashreport/model/NightjarBreadcrumb.h"
#include "crashreport/model/NightjarConfiguration.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The breadcrumbs of this run: in memory, as JSON texts the crash-time writer can write without
// allocating, and on disk, one file "<n>.json" per breadcrumb, for the next launch. Adding does one
// allocation and no file work on the caller's thread; the files are written on the file-system
// queue. The memory list is process-wide: one store per process.
class NightjarBreadcrumbs {
public:
    NightjarBreadcrumbs(const NightjarConfiguration& configuration, QString breadcrumbsPath);

    void addBreadcrumb(NightjarBreadcrumb breadcrumb);
    std::vector<NightjarBreadcrumb> breadcrumbs() const;
    // Those not later than the date.
    std::vector<NightjarBreadcrumb> breadcrumbsBeforeDate(const QDateTime& date) const;
    // The previous run's, from the files, in file-number order.
    std::vector<NightjarBreadcrumb> cachedBreadcrumbs() const;
    // Frees the list, numbers from 0 again and empties the folder.
    void removeAllBreadcrumbs();

    const QString& breadcrumbsPath() const { return m_breadcrumbsPath; }
    uint32_t nextFileNumber() const;
    uint32_t maxBreadcrumbs() const;
    void setMaxBreadcrumbs(uint32_t max);

private:
    // Shared with the file jobs, which may run after the store is gone.
    struct Numbering {
        uint32_t next = 0;
        uint32_t max = 0;
    };

    NightjarConfiguration m_configuration;
    QString m_breadcrumbsPath;
    std::shared_ptr<Numbering> m_numbering;
};
