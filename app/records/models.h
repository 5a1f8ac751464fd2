#pragma once

// Every workspace record in one include.

#include "records/assistant_records.h"
#include "records/errors.h"
#include "records/job_records.h"
#include "records/kept_records.h"
#include "records/library_records.h"
#include "records/record_ids.h"
#include "records/record_time.h"
#include "records/schedule_records.h"
#include "records/team_records.h"
#include "records/template_records.h"
