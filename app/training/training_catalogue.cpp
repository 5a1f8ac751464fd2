/*
 * Holds the text of seven workplace-safety learning paths and answers lookups over it. One builder
 * function per path turns string literals into a TrainingPath, with steps() making the five-step
 * body and source() and provider() making the reference entries. trainingCatalogue() runs the
 * builders on its first call and keeps the result for the rest of the program, and trainingPath()
 * searches that same list. A step names its sources by id only; TrainingPath::sourcesFor()
 * resolves those ids within one path, so the ids in a path's steps and in its source list have to
 * agree.
 */
#include "training/training_catalogue.h"

#include <QHash>

namespace {

// The literals contain characters outside ASCII, such as the middle dot in the jurisdiction lines
// and some curly apostrophes, so they are decoded as UTF-8. The middle dot takes two bytes there,
// and a Latin-1 conversion would turn it into two characters. This only decodes: it does not look
// up a translation. The result owns its own data, so nothing built from it points back at the
// literal.
QString t(const char* utf8) { return QString::fromUtf8(utf8); }

// Converts a braced group of literals entry by entry through t(), keeping the order. Paragraphs,
// tasks, outcomes and source ids all pass through here, and an empty group gives an empty list.
QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << t(item);
    return out;
}

// Raw text for one step, written as a nested brace list in the path builders. It is filled by
// position, so the order of the fields is the order the builders write them in: title, paragraphs,
// tasks, reflection, source ids. The initializer_list members only refer to arrays that the
// compiler creates for the braces, and copying such a list does not copy its elements. A StepText
// is therefore meant to be read during the steps() call and not kept.
struct StepText {
    const char* title;
    std::initializer_list<const char*> paragraphs;
    // Short tasks for the reader. Where one mentions a numbered workbook section, the number is
    // the step's place in its path counted from one: the third step says section 3. Moving a step
    // means renumbering its tasks as well.
    std::initializer_list<const char*> tryThis;
    // A single question, so it is one string and not a list like its neighbours.
    const char* reflection;
    // Ids of entries in the same path's source list, not titles or addresses. The compiler cannot
    // check them; a misspelt id matches nothing in sourcesFor() and the step just shows one source
    // fewer.
    std::initializer_list<const char*> sources;
};

// The five steps of a path, with the short titles every path shares.
QList<TrainingStep> steps(const char* roleShort, const char* essentialsShort,
                          std::initializer_list<StepText> texts) {
    // The position of a text decides its id, so the texts must be passed in this order: the fourth
    // is "course" whatever its title says. The same five ids recur in every path, which makes a
    // step id unique only within its path; to name one step across the catalogue you need the path
    // id too.
    static const char* ids[] = {"role", "essentials", "practice", "course", "evidence"};
    // Unlike the ids, this array must not be static. It holds two parameters, and a static array
    // would be filled on the first call only, so every later path would show the first path's
    // short titles. The last three entries are the same for all paths.
    const char* shorts[] = {roleShort, essentialsShort, "Apply it", "Train externally", "Keep evidence"};
    QList<TrainingStep> out;
    // Index into both arrays, kept by hand because a range-based loop over the texts offers none.
    // Both arrays have five entries and the index is not checked, so a caller may pass at most
    // five texts. Fewer than five would give a path that lacks its last steps.
    int i = 0;
    for (const StepText& text : texts) {
        TrainingStep step;
        // For the third text the index is 2, which gives the id "practice" here and the short
        // title "Apply it" below, next to the long title written in the path itself.
        step.id = t(ids[i]);
        step.title = t(text.title);
        step.shortTitle = t(shorts[i]);
        // The conversion copies all the text into Qt strings. This matters because the arrays
        // behind the braces belong to the caller's expression and are gone once the call has
        // finished, while the returned steps live on in the catalogue.
        step.paragraphs = list(text.paragraphs);
        step.tryThis = list(text.tryThis);
        step.reflection = t(text.reflection);
        // The ids are copied as they are and not checked against any source list; this function
        // never sees the one belonging to the path.
        step.sourceIds = list(text.sources);
        out << step;
        ++i;
    }
    return out;
}

// Fills a TrainingSource by position, so the order here has to follow the order of the fields in
// that type. All four parameters have the same type, and a swapped pair would compile without
// complaint. The id comes first and is the value that steps refer to; it should occur once in a
// path, since sourcesFor() returns every entry whose id matches.
TrainingSource source(const char* id, const char* title, const char* publisher, const char* address) {
    return {t(id), t(title), t(publisher), t(address)};
}

// Also filled by position, but in a different order from source(): the address is the third
// argument here and the fourth there. Providers have no id because no step refers to them by one;
// the step texts speak of them in words. The award text says what kind of evidence the course
// gives, and in particular when that is not a formal qualification.
TrainingProvider provider(const char* course, const char* organisation, const char* address,
                          const char* description, const char* award) {
    return {t(course), t(organisation), t(address), t(description), t(award)};
}

// The constants here stay plain character pointers and not Qt strings, so they need no
// construction at program start and can be passed straight to source() and provider(), which do
// the conversion.
constexpr const char* kGovUk = "GOV.UK";
constexpr const char* kHse = "HSE";
// Used by the five paths that rest on HSE guidance. The two fire paths write their own line,
// because their guidance covers England and Wales only. It contains a middle dot, so it has to go
// through t() like the other texts.
constexpr const char* kGreatBritain =
    "Great Britain · HSE-based introduction. Check local requirements for work elsewhere.";
// The printable whole of the government's workplace fire safety guide; two paths use it.
TrainingSource fireGuide() {
    // Each path that cites this id must put the returned entry in its own source list, because ids
    // are not looked up across paths. Building it in one place keeps title and address the same in
    // both.
    return source("fire-guide", "Workplace fire safety guide", kGovUk,
                  "https://www.gov.uk/workplace-fire-safety-your-responsibilities/print");
}
// One general page serves six provider entries spread over four paths. Those entries share an
// address, so it cannot identify a course; the course name has to do that.
constexpr const char* kBritishSafetyCouncilTraining = "https://www.britsafe.org/training-and-learning";

// Builds the general fire path. It is the only one whose first short title is "Your role" and not
// "Your scope", since its opening step asks which duties the reader has and not which task they
// will look at. The remaining builders follow the same pattern: descriptive fields first, then
// steps, sources and providers.
TrainingPath fireSafety() {
    TrainingPath p;
    // The key that trainingPath() compares, exactly and with case. It must differ from the ids of
    // the other paths, as the search stops at the first match.
    p.id = t("fire-safety");
    p.title = t("Fire safety");
    // Spelt exactly as in trainingTopics(). The two are separate literals with nothing linking
    // them, so a new or renamed topic has to be changed in both places.
    p.topic = t("Fire");
    // A key of its own, not derived from the path id: here the id is "fire-safety" and the key
    // "fire". The two can be changed separately.
    p.iconKey = t("fire");
    p.summary = t(
        "Understand your role, everyday precautions and the route to external awareness or warden training.");
    p.audience = t("Staff, team leads and people considering fire-warden duties.");
    // Written out here because the shared Great Britain line would claim too much: the guidance
    // behind this path does not apply in Scotland, which has different rules.
    p.jurisdiction =
        t("England & Wales · UK government workplace-fire guidance. Scotland and Northern Ireland have "
          "different rules.");
    p.limits = t(
        "This guide does not train you to fight fires or certify you as a fire warden. Follow your workplace "
        "emergency arrangements and appointed competent advice.");
    // Outcomes are part of the text that matches() searches, together with title, topic, summary
    // and audience. Rewording them changes which queries find the path.
    p.outcomes = list({"Choose awareness or warden training", "Understand site-specific arrangements",
                       "Keep a useful training record"});
    // Neighbouring literals without a comma between them are joined by the compiler. Long
    // paragraphs rely on this, so each piece has to carry its own space at the join. A comma
    // starts a new entry: leaving one out would run two paragraphs or two tasks together with no
    // error. The ids cited by these five steps are, in order, fire, fire-guide, fire-guide, fire
    // and fire-guide.
    p.steps = steps(
        "Your role", "The essentials",
        {
            {"Start with your workplace role",
             {"Before you choose a course, be clear whether you need general fire-safety awareness as a "
              "member of "
              "staff or training for a nominated role, such as a fire warden or marshal. Your manager or the "
              "person "
              "responsible for fire safety at your site can confirm which applies to you.",
              "Every workplace has someone responsible for its fire arrangements: the fire risk assessment, "
              "the "
              "emergency plan and the people appointed to help. Ask for the current site plan and "
              "procedures, because "
              "a course can only give you the general picture."},
             {"Ask your manager whether you need awareness training or training for a nominated fire role.",
              "Find out who is responsible for fire safety at your site and how to contact them.",
              "Note where the current site plan and emergency procedure are kept in workbook section 1."},
             "Who can confirm the training you need before you book it?",
             {"fire"}},
            {"Understand prevention and safe escape",
             {"Fire safety at work combines everyday precautions, such as keeping ignition sources away from "
              "things "
              "that burn and keeping escape routes clear, with arrangements for warning people and getting "
              "everyone "
              "out. Staff information and training tie these together, so that everyone knows what to do "
              "when the "
              "alarm sounds.",
              "The arrangements must also work for visitors, contractors and anyone who needs help to leave, "
              "such as "
              "a person with limited mobility. Read this step as preparation for your site induction; it is "
              "not an "
              "emergency procedure, and your site's own instructions always come first."},
             {"Read the official guide's sections on fire precautions and escape.",
              "List what you would expect to learn at a site fire induction in workbook section 2.",
              "Ask how visitors and people who need assistance are included in your site's plan."},
             "What would you need to know on your first day at a different site?",
             {"fire-guide"}},
            {"Work through a safe desk exercise",
             {"Imagine a new colleague starting at a site they have never visited. Working at your desk, "
              "list the "
              "questions they should ask before work starts: how the alarm sounds, where the escape routes "
              "and "
              "assembly point are, who the appointed fire contacts are and how to report a concern.",
              "If something in the scenario worries you, such as a blocked exit or a propped-open fire door, "
              "record it "
              "as an observation to report. An observation is not a technical conclusion: judging whether a "
              "door, "
              "alarm or system is adequate needs someone competent."},
             {"Write five questions for a first day at an unfamiliar site in workbook section 3.",
              "Sort your points into those you can report yourself and those that need specialist judgement.",
              "Compare your questions with your own site's induction material."},
             "Which points can you report yourself, and which require specialist judgement?",
             {"fire-guide"}},
            {"Choose awareness or fire-warden training",
             {"The course links distinguish employee awareness from warden-role training. Check the "
              "syllabus, "
              "assessment and certificate type with the provider before paying.",
              "An awareness completion certificate is different from a formal fire-safety qualification. A "
              "course "
              "must be combined with instruction about your actual workplace and role."},
             {"Compare the two external options in Resources.",
              "Confirm assessment, accessibility, fees and any practical element.",
              "Register with the provider and complete their training and assessment."},
             "Does the chosen course cover your appointed responsibilities?",
             {"fire"}},
            {"Record completion and plan the next review",
             {"When you complete a course, keep the certificate or other evidence that the provider issued, "
              "and give "
              "your employer a copy if they keep training records. The personal record in Brelt holds the "
              "course, the "
              "provider and the completion date for your own reference; it verifies nothing.",
              "You can add a review date of your own to prompt you to check whether your learning is still "
              "current. "
              "It is a planning date, not a certificate expiry: refresher needs depend on your role, your "
              "workplace "
              "and changes to either."},
             {"Keep the provider's certificate where you and your employer can find it.",
              "Record the course in Resources once you have completed it.",
              "Note in workbook section 5 which changes at work would prompt a review."},
             "What change at work would make you revisit this learning?",
             {"fire-guide"}},
        });
    // Both ids used by the steps above are covered. The second entry comes from fireGuide() and
    // carries the id "fire-guide", which does not appear as a literal in this function; look there
    // before renaming it.
    p.sources = {source("fire", "Fire safety responsibilities", kGovUk,
                        "https://www.gov.uk/workplace-fire-safety-your-responsibilities"),
                 fireGuide()};
    // The fourth step asks the reader to compare the two external options, so its wording depends
    // on there being two entries here. Adding or removing one means editing that step.
    p.providers = {
        provider(
            "Fire Safety", "British Safety Council", kBritishSafetyCouncilTraining,
            "An external awareness course with a multiple-choice assessment. Suitable as an introduction, "
            "alongside the employer’s site-specific instruction.",
            "Certificate of Completion; non-accredited awareness course, not a formal qualification."),
        provider("Fire Warden at Work", "British Safety Council", kBritishSafetyCouncilTraining,
                 "A role-focused awareness option for people appointed to assist with fire arrangements. "
                 "Confirm that "
                 "its scope matches your duties.",
                 "Certificate of Completion after assessment; non-accredited course."),
    };
    return p;
}

// Builds the path for people who support or carry out fire risk assessments. It shares its topic
// and the printable guide with the general fire path, but it has its own main source with the id
// "fra", which every step here cites.
TrainingPath fireRiskAssessment() {
    TrainingPath p;
    p.id = t("fire-risk-assessment");
    p.title = t("Fire risk assessment");
    p.topic = t("Fire");
    p.iconKey = t("assessment");
    p.summary =
        t("Plan an assessor learning route, understand the assessment process and choose an appropriate "
          "external qualification.");
    p.audience = t("People supporting fire assessments or developing assessor skills.");
    // This path also has its own wording, for the same reason as the general fire path: its
    // sources are the government's workplace fire pages and not HSE guidance.
    p.jurisdiction =
        t("England & Wales · introductory workplace fire-risk-assessment route; other jurisdictions need "
          "local guidance.");
    // The limits repeat in firm words what the steps explain at length, namely that reading does
    // not make anyone competent. Keep the two in agreement when you change either one.
    p.limits =
        t("Reading this path does not make you a competent fire-risk assessor. Do not undertake assessments "
          "beyond your training, experience or the complexity you can competently manage.");
    p.outcomes = list({"Define the premises and your limits", "Understand an evidence-led assessment",
                       "Find external assessor training"});
    // The second short title is "The process" here and in the workplace risk assessment path, as
    // both explain a sequence of assessment stages. The other five paths use "The essentials". The
    // second and fifth steps cite two sources, and the other three cite one.
    p.steps = steps(
        "Your scope", "The process",
        {
            {"Define the assessment you need to understand",
             {"Start by describing the kind of premises you have in mind, who uses them and what your role "
              "will be. "
              "Helping an assessor gather information, managing the actions from an assessment and carrying "
              "out the "
              "assessment yourself are different tasks that need different levels of competence.",
              "The external qualification linked in this path is aimed at low- to medium-risk workplaces. "
              "Larger, "
              "complex or higher-risk premises, such as buildings where people sleep, need assessors with "
              "more "
              "experience, so be honest about where your limits lie."},
             {"Describe the premises, their users and your planned role in workbook section 1.",
              "Decide whether you will support assessments, manage their actions or carry them out.",
              "Note the kinds of premises that would be beyond your current scope."},
             "When would you stop and seek a more experienced assessor?",
             {"fra"}},
            {"Learn the assessment structure",
             {"The official guidance sets out a structured approach: identify the fire hazards and the "
              "people at "
              "risk, evaluate the risks and decide on precautions, record your findings and plan, instruct "
              "and train "
              "people, and review the assessment regularly. Read each stage and note what information it "
              "needs.",
              "An assessment is an evidence-based judgement, not a checklist completed from memory. Each "
              "conclusion "
              "should rest on something observed, measured or documented, and missing information should be "
              "recorded "
              "as a gap rather than filled with an assumption."},
             {"Read the fire risk assessment section of the official guidance.",
              "Map each stage of the process to the evidence it needs in workbook section 2.",
              "Mark the stages you could contribute to now and those that need more training."},
             "What evidence would support a conclusion rather than an assumption?",
             {"fra", "fire-guide"}},
            {"Practise with a supervised scenario",
             {"Practise on a training case supplied by a tutor or an experienced assessor, not on a real "
              "building "
              "that someone relies on. Work through the stages and turn your findings into an action list "
              "with an "
              "owner, a priority and a follow-up date for each item.",
              "Ask your supervisor to challenge your findings and to show you where stronger evidence or "
              "specialist "
              "review is needed. Never sign or issue an assessment for a real client or employer as part of "
              "your "
              "practice."},
             {"Ask a tutor or an experienced assessor for a training case.",
              "Draft an action list with owners and follow-up dates in workbook section 3.",
              "Review your findings with your supervisor and record the feedback."},
             "Which findings need stronger evidence or specialist review?",
             {"fra"}},
            {"Follow an external qualification route",
             {"The qualification listed in Resources is taken through an accredited Learning Partner of the "
              "awarding "
              "body. Brelt is not a Learning Partner and does not teach, assess or award it; registration "
              "and "
              "teaching happen with the provider you choose.",
              "Read the syllabus, entry guidance, assessment arrangements and fees on the official page "
              "before you "
              "commit. Ask Learning Partners about the teaching format, the support they offer and how they "
              "prepare "
              "you for the assessments."},
             {"Open the qualification page in Resources and read the syllabus.",
              "Compare at least two Learning Partners on format, support and fees.",
              "Note in workbook section 4 how you will gain supervised experience after the course."},
             "How will you obtain supervised practical experience after the course?",
             {"fra"}},
            {"Build evidence beyond a certificate",
             {"Keep the result issued by the awarding body and build a portfolio alongside it: the "
              "assessments you "
              "helped with, the supervision you received and the feedback on your work. Competence combines "
              "training, knowledge and experience.",
              "A qualification is one part of competence, not the whole of it. Accept only work that your "
              "evidence "
              "shows you can handle, and keep adding to the portfolio as the range of premises you work on "
              "grows."},
             {"Keep the awarding body's result with your portfolio.",
              "Record supervised assessments and feedback in workbook section 5.",
              "Review the portfolio with a mentor before you take on a new type of premises."},
             "What evidence would show that you can handle the work you accept?",
             {"fra", "fire-guide"}},
        });
    // The id "fra" is known only inside this path. sourcesFor() searches the list of the path it
    // is called on, so a step from here resolved against the general fire path would lose this
    // source and keep at most the shared guide.
    p.sources = {
        source("fra", "Fire risk assessments", kGovUk,
               "https://www.gov.uk/workplace-fire-safety-your-responsibilities/fire-risk-assessments"),
        fireGuide()};
    // There is a single entry, and the fourth step is written to suit: it speaks of the
    // qualification listed in Resources and asks the reader to compare learning partners, not
    // courses. A second qualification would need that text changed.
    p.providers = {
        provider("Certificate in Fire Safety", "NEBOSH",
                 "https://www.nebosh.org.uk/qualifications/nebosh-certificate-in-fire-safety/",
                 "A qualification route focused on low- to medium-risk workplaces. Register through a NEBOSH "
                 "Learning "
                 "Partner and complete the required teaching and both assessments.",
                 "NEBOSH qualification after passing the required assessments; not awarded by Brelt."),
    };
    return p;
}

// Builds the general risk assessment path. Three sources with related ids serve its five steps,
// and each step cites exactly one of them, chosen to fit the reading or the task in that step.
TrainingPath riskAssessment() {
    TrainingPath p;
    p.id = t("risk-assessment");
    p.title = t("Workplace risk assessment");
    p.topic = t("Workplace");
    p.iconKey = t("risk");
    p.summary = t(
        "Learn to identify hazards, choose controls and build a practical route to external risk-assessment "
        "training.");
    p.audience = t("Supervisors, team leads and people supporting workplace assessments.");
    // The shared constant is a character pointer, hence the conversion. Changing the constant
    // changes this line in all five paths that use it.
    p.jurisdiction = t(kGreatBritain);
    p.limits =
        t("This is preparation, not a completed risk assessment for your workplace. Complex or specialist "
          "risks "
          "need competent advice.");
    p.outcomes = list({"Connect hazards to practical controls", "Write useful actions and review points",
                       "Choose an external training route"});
    // The cited ids are risk, risk-steps, risk-template, risk and risk-steps. The third step tells
    // the reader to open HSE's template, so it has to keep "risk-template"; with another id the
    // step would send them to a page without it.
    p.steps = steps(
        "Your scope", "The process",
        {
            {"Choose a task and involve the right people",
             {"Pick one defined activity rather than a whole workplace, such as cleaning one area or "
              "unloading "
              "deliveries. A narrow scope makes it easier to see what actually happens and who could be "
              "harmed.",
              "Talk to the people who do the work and to those affected by it; they often know about "
              "problems that "
              "never show on paper. At this stage your output is a list of questions to explore, not a "
              "finished "
              "assessment."},
             {"Choose one defined activity and describe it in workbook section 1.",
              "List the people who do the work and those who could be affected by it.",
              "Write down the questions you want to ask them."},
             "Whose experience could reveal a risk you have missed?",
             {"risk"}},
            {"Connect hazards, harm and controls",
             {"A hazard is anything that could cause harm; the risk is the chance that someone is harmed and "
              "how "
              "serious the harm could be. HSE describes a practical process: identify the hazards, assess "
              "the risks, "
              "control them, record your findings and review the controls.",
              "Concentrate on preventing harm before you spend time on scores or ratings. A control that "
              "removes or "
              "reduces a hazard is worth more than a neat number in a table, and each control should clearly "
              "link to "
              "the harm it prevents."},
             {"Read HSE's steps to manage risk.",
              "For your chosen activity, link each hazard to its harm and its controls in workbook section "
              "2.",
              "Mark the controls that reduce the risk and those that only describe it."},
             "Does the proposed control reduce the risk, or merely describe it?",
             {"risk-steps"}},
            {"Create a usable action record",
             {"Use HSE's template to record the findings for your chosen activity. The published examples "
              "show the "
              "level of detail expected, but copying one would miss what is particular to your workplace.",
              "Each action should say what will be done, by whom and by when, with a point at which it will "
              "be "
              "checked. Ask a supervisor to challenge your record: could the person responsible act on it "
              "without "
              "asking you what you meant?"},
             {"Open HSE's template and complete it for your activity.",
              "Give every action an owner and a review point in workbook section 3.",
              "Ask a supervisor to challenge the record and note their comments."},
             "How will the person responsible know what to do next?",
             {"risk-template"}},
            {"Choose focused or broader management training",
             {"If you mainly need to carry out or contribute to risk assessments, a focused award may suit "
              "you. If you "
              "manage people and activities more widely, a broader management course covers risk assessment "
              "as part "
              "of your wider duties.",
              "Compare registration, teaching, assessment, learner support and price before you book. The "
              "training "
              "and assessment happen with the provider you choose, not in Brelt."},
             {"Compare the two external routes in Resources.",
              "Check how each route is assessed and how it fits your responsibilities.",
              "Record your preferred route and your reasons in workbook section 4."},
             "Do you need a focused assessment course or broader management learning?",
             {"risk"}},
            {"Record learning and review actual controls",
             {"Record the result once you have completed the course, and keep the provider's evidence. Carry "
              "out real "
              "assessments only within your competence and with the supervision your employer arranges.",
              "An assessment needs reviewing when something changes, such as new equipment, new people or a "
              "near "
              "miss, or when there are signs that a control is not working. A record of learning does not "
              "show that "
              "any control is effective."},
             {"Record the completed course in Resources.",
              "List in workbook section 5 the changes that would trigger a review.",
              "Agree with your supervisor which assessments you may carry out."},
             "What evidence would show that a control is no longer effective?",
             {"risk-steps"}},
        });
    // The first id is also the beginning of the other two. That causes no mix-up, because ids are
    // compared as whole strings: a step citing "risk" gets the first entry and neither
    // "risk-steps" nor "risk-template".
    p.sources = {
        source("risk", "Managing risks at work", kHse,
               "https://www.hse.gov.uk/simple-health-safety/risk/index.htm"),
        source("risk-steps", "Steps to manage risk", kHse,
               "https://www.hse.gov.uk/simple-health-safety/risk/steps-needed-to-manage-risk.htm"),
        source("risk-template", "Risk assessment templates and examples", kHse,
               "https://www.hse.gov.uk/simple-health-safety/risk/risk-assessment-template-and-examples.htm"),
    };
    // The first address is split over several literals that are joined with no space, unlike the
    // prose pieces around it. A space added at a join would become part of the address. The fourth
    // step compares a focused award with a broader management course, and the two entries follow
    // that order.
    p.providers = {
        provider("Managing Risks and Risk Assessment at Work", "NEBOSH / HSE",
                 "https://www.nebosh.org.uk/qualifications/"
                 "nebosh-hse-award-in-managing-risks-and-risk-assessment-at-"
                 "work/",
                 "An introductory award route with an external practical assessment. Use the official course "
                 "page to "
                 "find a Learning Partner and confirm the arrangements.",
                 "NEBOSH HSE Award following successful completion of the required assessment."),
        provider("Managing Safely", "IOSH",
                 "https://iosh.com/training-and-skills/iosh-training-courses/managing-safely",
                 "A broader route for managers. Choose an approved provider and check the assessment, "
                 "delivery format "
                 "and relevance to your responsibilities.",
                 "IOSH course certificate on successful completion; not an IOSH professional qualification."),
    };
    return p;
}

// Builds the asbestos path. One message runs through the summary, the limits, several steps and
// the provider's award text: awareness training gives no permission to disturb, sample or remove
// the material. A change to any of these texts should leave that message intact.
TrainingPath asbestosAwareness() {
    TrainingPath p;
    p.id = t("asbestos-awareness");
    p.title = t("Asbestos awareness");
    p.topic = t("Hazardous substances");
    p.iconKey = t("asbestos");
    p.summary = t(
        "Recognise the limits of awareness training and find a suitable external course without confusing it "
        "with permission to work on asbestos.");
    p.audience = t("People whose work may unexpectedly encounter asbestos-containing materials.");
    p.jurisdiction = t(kGreatBritain);
    // This text is not searched by matches(). The words that lead a reader to the path, above all
    // "asbestos", are in the title and summary.
    p.limits =
        t("Awareness does not authorise disturbing, sampling or removing asbestos. Stop suspected work and "
          "follow the site’s reporting and emergency arrangements; seek competent advice.");
    p.outcomes = list({"Choose the correct training category", "Understand when to stop and report",
                       "Find an appropriate awareness provider"});
    // All five steps cite the same id, so sourcesFor() returns the same single entry for each of
    // them.
    p.steps = steps(
        "Your scope", "The essentials",
        {
            {"Confirm the level of training needed",
             {"Asbestos awareness training is for people whose work could disturb asbestos without their "
              "knowing, "
              "such as building maintenance and many trades. Work that is planned to disturb "
              "asbestos-containing "
              "materials needs further, task-specific training, and some of that work is licensable: only "
              "licensed "
              "contractors may do it.",
              "Your employer should confirm which work you will do and which training applies to it. If you "
              "are not "
              "sure whether a task could disturb material, ask before you start rather than deciding on your "
              "own."},
             {"Ask your employer which category of asbestos training applies to your work.",
              "List in workbook section 1 the tasks you expect to do.",
              "Mark any task that could disturb the fabric of a building."},
             "Could the proposed task disturb material, and who decides what is safe?",
             {"asbestos"}},
            {"Know the limits of visual checks",
             {"You cannot tell that a material is free of asbestos by looking at it; only sampling and "
              "analysis by a "
              "competent person can settle that. Treat appearance as a reason to ask questions, never as "
              "proof that a "
              "material is safe.",
              "Before work starts, ask the person responsible for the building for its asbestos information, "
              "such as "
              "the asbestos register or survey. If you find suspect material that was not expected, stop "
              "work, keep "
              "other people away and report it."},
             {"Read HSE's page on asbestos information, instruction and training.",
              "Note in workbook section 2 who holds the asbestos information for the places you work.",
              "Write down how you would stop work and report suspect material."},
             "What would you do when the available information is incomplete?",
             {"asbestos"}},
            {"Rehearse a stop-and-report conversation",
             {"Imagine that, partway through a job, removing a panel reveals a board or pipe lagging that "
              "nobody "
              "mentioned. At your desk, rehearse what you would tell your supervisor: where you were, what "
              "you saw and "
              "what you did to stop work and keep people away.",
              "Keep the report factual: describe what you saw without claiming to identify the material, and "
              "pass it "
              "on to the person responsible. Never sample, break or remove material to check it yourself."},
             {"Write a short stop-and-report script in workbook section 3.",
              "Practise it with a colleague or your supervisor.",
              "Check that your script makes no claim about what the material is."},
             "How can you explain the concern without claiming to identify the material?",
             {"asbestos"}},
            {"Find and verify an awareness provider",
             {"Use the official provider directory in Resources to find asbestos awareness training. Check "
              "that the "
              "provider's approval is current and that the course matches the category of training your "
              "employer "
              "has confirmed.",
              "Ask how the course is assessed and what evidence you will receive. Remember that awareness "
              "training "
              "does not give you permission to work on asbestos."},
             {"Search the provider directory in Resources.",
              "Check the provider's approval, assessment and evidence arrangements.",
              "Record your chosen provider in workbook section 4."},
             "Does the chosen course match the activities you will actually perform?",
             {"asbestos"}},
            {"Keep the boundaries clear after training",
             {"Record your completion and keep the provider's evidence. Plan refresher learning as your "
              "employer and "
              "the provider advise, rather than assuming a fixed annual expiry.",
              "After training the boundaries stay the same: awareness prepares you to avoid disturbing "
              "asbestos and to "
              "stop and report. When a task would go beyond that, stop and ask for the right people and "
              "training."},
             {"Record the completed course in Resources.",
              "Note in workbook section 5 the tasks that remain outside your training.",
              "Agree with your employer how refresher learning will be planned."},
             "What part of your role remains outside awareness-level training?",
             {"asbestos"}},
        });
    // The source id "asbestos" has the same spelling as the icon key above but is unrelated to it,
    // and the path id is "asbestos-awareness". Passing the source id to trainingPath() finds
    // nothing.
    p.sources = {source("asbestos", "Asbestos information, instruction and training", kHse,
                        "https://www.hse.gov.uk/asbestos/training.htm")};
    // The one entry leads to a directory of training providers and not to a course. The fourth
    // step therefore asks the reader to search it and check a provider's approval, where other
    // paths ask them to compare courses.
    p.providers = {
        provider(
            "Find asbestos-awareness training", "UKATA", "https://www.ukata.org.uk/find-a-training-provider/",
            "Search the official provider directory for asbestos awareness. Confirm the provider’s current "
            "approval, assessment, certificate arrangements and refresher advice.",
            "Provider-issued awareness training evidence; not permission to disturb or remove asbestos."),
    };
    return p;
}

// Builds the path on hazardous substances. It shares its topic with the asbestos path, so those
// two are the whole of the "Hazardous substances" group.
TrainingPath coshh() {
    TrainingPath p;
    // The same word serves as path id, icon key and source id in this function. They are used
    // separately: trainingPath() looks only at this one, and sourcesFor() only at ids in source
    // lists. Renaming one does not require renaming the others.
    p.id = t("coshh");
    // The title contains a real ampersand. Qt buttons and menus read a single one as the mark for
    // a keyboard shortcut, so text shown there needs it doubled. Search compares it literally too:
    // a query has to contain the sign, as in "coshh & hazardous", to match across the words on
    // either side.
    p.title = t("COSHH & hazardous substances");
    p.topic = t("Hazardous substances");
    p.iconKey = t("coshh");
    p.summary =
        t("Understand exposure, workplace controls and the difference between awareness and COSHH-assessment "
          "training.");
    p.audience = t("People using hazardous substances or supporting COSHH assessments.");
    p.jurisdiction = t(kGreatBritain);
    p.limits =
        t("Do not handle chemicals or change ventilation, protection or processes based on this guide. Use "
          "competent workplace assessment and instruction.");
    p.outcomes = list({"Recognise exposure and control questions", "Understand the role of safety data",
                       "Choose awareness or assessor learning"});
    // The cited ids are coshh with coshh-basics, then coshh-assess, coshh-assess, coshh-basics and
    // coshh-assess. The second step asks the reader to open HSE's page on carrying out an
    // assessment, which is the entry with the id "coshh-assess".
    p.steps = steps(
        "Your scope", "The essentials",
        {
            {"Identify the work, not just the product",
             {"Exposure to hazardous substances comes from what people do, not only from the products they "
              "buy. "
              "Sanding, cutting, welding, cleaning and mixing can all give off dust, fume, vapour or mist "
              "that no "
              "product label mentions.",
              "Start with a desk scenario of one activity before you look at real work, and find out who "
              "maintains "
              "the COSHH assessment for it. That person is your route for questions about exposure and "
              "controls."},
             {"Describe one activity and what it could give off in workbook section 1.",
              "Find out who maintains the COSHH assessment for that work.",
              "List any substances that the process creates rather than uses."},
             "Could the work create an exposure that is not listed on a product label?",
             {"coshh", "coshh-basics"}},
            {"Connect information to exposure controls",
             {"A safety data sheet tells you about a product's hazards, but it is not a COSHH assessment. "
              "The "
              "assessment looks at how the substance is actually used, who could be exposed and how, and "
              "which "
              "controls are needed.",
              "Exposure must be prevented or, where that is not reasonably practicable, adequately "
              "controlled. Gloves "
              "or a mask are not an automatic answer: protective equipment comes after measures such as "
              "substitution, "
              "enclosure and extraction."},
             {"Read HSE's page on carrying out a COSHH assessment.",
              "For your activity, note in workbook section 2 what your information tells you and what it "
              "does not.",
              "Mark which controls would come before protective equipment."},
             "Which assumptions about exposure need evidence?",
             {"coshh-assess"}},
            {"Build a question-led review",
             {"Take a fictional process and review it at your desk by asking questions: what is used or "
              "created, how "
              "people could be exposed, how often and for how long, and which controls are in place. Write "
              "down what "
              "you would need to find out.",
              "Where information is missing, record it as a gap rather than inventing a value. Do not trial "
              "substances, controls or protective equipment yourself to fill the gaps."},
             {"Write a question list for the fictional process in workbook section 3.",
              "Mark each unknown as an information gap.", "Note who could answer each gap."},
             "What would need to be established before this work could proceed safely?",
             {"coshh-assess"}},
            {"Select awareness or assessor development",
             {"Awareness training helps people who use hazardous substances understand the risks and the "
              "controls. "
              "Training in COSHH assessment is for people who help carry out or review assessments; the two "
              "meet "
              "different needs.",
              "The courses listed in Resources are non-accredited. Complex exposures, such as those that "
              "need air "
              "monitoring or health surveillance, call for specialist advice, for example from an "
              "occupational "
              "hygienist."},
             {"Compare the two external options in Resources.",
              "Decide whether you need awareness, assessor development or both.",
              "Record in workbook section 4 any specialist input your work may still need."},
             "What specialist input might still be needed after this course?",
             {"coshh-basics"}},
            {"Link your learning to site instruction",
             {"Keep the result that the provider issues. A general course must be combined with instruction "
              "on the "
              "actual substances, processes and controls at your workplace.",
              "Revisit your learning, and ask for the assessment to be reviewed, when the work changes: a "
              "new product, "
              "a new process, a change in the controls or signs of ill health."},
             {"Record the completed course in Resources.",
              "List in workbook section 5 the site instruction you still need.",
              "Note the changes that would make you ask for a review."},
             "Who will check that the controls and instruction remain suitable?",
             {"coshh-assess"}},
        });
    // The order of this list is the order in which a step's sources come back. The first step,
    // which cites the general page and the basics page, gets them in that order because they stand
    // so here, not because the step lists them so.
    p.sources = {
        source("coshh", "COSHH essentials and guidance", kHse, "https://www.hse.gov.uk/coshh/index.htm"),
        source("coshh-basics", "Controlling hazardous substances", kHse,
               "https://www.hse.gov.uk/coshh/basics/index.htm"),
        source("coshh-assess", "Carrying out a COSHH assessment", kHse,
               "https://www.hse.gov.uk/coshh/basics/assessment.htm"),
    };
    // The first entry is for awareness and the second for assessors. The fourth step rests on that
    // difference, asks the reader to compare two options and calls the listed courses
    // non-accredited, so a new entry with accreditation would contradict it.
    p.providers = {
        provider("Working with Hazardous Substances", "British Safety Council", kBritishSafetyCouncilTraining,
                 "An awareness course with an external assessment, useful before role-specific instruction "
                 "about the "
                 "actual substances and controls at your workplace.",
                 "Certificate of Completion after assessment; non-accredited awareness course."),
        provider("Certificate in COSHH Risk Assessment", "British Safety Council",
                 kBritishSafetyCouncilTraining,
                 "A foundation or refresher course covering assessment principles with assessment "
                 "activities. Confirm "
                 "whether further specialist instruction is needed for your work.",
                 "Certificate of Completion; the provider describes this as non-accredited, not a formal "
                 "qualification."),
    };
    return p;
}

// Builds the manual handling path, which belongs to the "Workplace" topic. Its steps keep practice
// on paper and leave physical demonstrations to a competent instructor, in line with the limits
// text.
TrainingPath manualHandling() {
    TrainingPath p;
    p.id = t("manual-handling");
    p.title = t("Manual handling");
    p.topic = t("Workplace");
    p.iconKey = t("manual");
    p.summary = t(
        "Plan safer handling, understand task-specific instruction and find awareness or assessor training.");
    p.audience = t("Staff moving loads and people helping assess handling tasks.");
    p.jurisdiction = t(kGreatBritain);
    p.limits =
        t("This guide is not a lifting demonstration or an individual fitness assessment. Do not attempt a "
          "difficult handling task to practise; use assessed systems and competent instruction.");
    p.outcomes = list({"Consider avoiding handling first", "Recognise task and individual factors",
                       "Plan practical instruction and external learning"});
    // The cited ids are manual, then manual with manual-training, then manual-training twice, and
    // finally both again. The second step cites both because its first task asks the reader to
    // open both HSE pages.
    p.steps =
        steps("Your scope", "The essentials",
              {
                  {"Understand the handling activity",
                   {"Describe the handling activity: what is moved, how often, by whom, over what distance "
                    "and where. These "
                    "are the facts that any assessment of the task needs.",
                    "The first question is whether hazardous manual handling can be avoided, for example by "
                    "changing the "
                    "process or using mechanical aids. Training matters, but it is not the only control and "
                    "it cannot make "
                    "an unsuitable task safe."},
                   {"Describe one handling activity in workbook section 1.",
                    "Note how the handling could be avoided or reduced.",
                    "List the controls other than training that could apply."},
                   "Could a change to the process avoid the handling activity altogether?",
                   {"manual"}},
                  {"Consider the whole task",
                   {"There is no single safe weight. The risk depends on the task, the load, the working "
                    "environment and the "
                    "individual, so the same load can be manageable in one setting and harmful in another.",
                    "Training should be relevant to the tasks people actually do and given by a competent "
                    "instructor. Read "
                    "HSE's guidance on manual handling training to see what good training covers."},
                   {"Read HSE's pages on manual handling and on manual handling training.",
                    "For your activity, note the task, load, environment and individual factors in workbook "
                    "section 2.",
                    "Compare two settings in which the same load creates different risks."},
                   "Why might the same load create different risks in two settings?",
                   {"manual", "manual-training"}},
                  {"Prepare for supervised practical learning",
                   {"Work through a fictional handling activity on paper rather than trying it out. Identify "
                    "the points "
                    "where the task could be changed and where practical instruction would help.",
                    "Before any practical demonstration, agree the setting, the equipment and the "
                    "supervision with a "
                    "competent instructor. Do not attempt a difficult lift to practise."},
                   {"Work through a fictional activity in workbook section 3.",
                    "List what must be in place before a practical session.",
                    "Ask who provides practical instruction at your workplace."},
                   "What must be in place before a practical demonstration starts?",
                   {"manual-training"}},
                  {"Choose the right learning depth",
                   {"An awareness course helps you handle loads more safely in your own work. A separate "
                    "route trains people "
                    "to assess manual handling risks; the outcomes of the two are not interchangeable.",
                    "Check how each course is assessed and whether it includes practical instruction. "
                    "Instruction for the "
                    "specific tasks at your workplace is still needed whichever route you choose."},
                   {"Compare the two external routes in Resources.",
                    "Decide whether you need to perform handling tasks, assess them, or both.",
                    "Record your choice and your reasons in workbook section 4."},
                   "Are you learning to perform a task, assess it, or both?",
                   {"manual-training"}},
                  {"Record learning and keep the task under review",
                   {"Record your completion only once you have achieved it, and keep the provider's "
                    "evidence. Your employer "
                    "may also keep a record of the instruction given for particular tasks.",
                    "A change to the load, the equipment, the task or the person, such as an injury or a "
                    "pregnancy, should "
                    "prompt a fresh look at the task. A training record does not declare any task safe."},
                   {"Record the completed course in Resources.",
                    "List in workbook section 5 the changes that would prompt a review.",
                    "Check whom to tell when a task changes."},
                   "What change to your usual work would make you ask for a fresh assessment?",
                   {"manual", "manual-training"}},
              });
    // Dropping either entry would affect several steps at once: the third and fourth cite only
    // "manual-training", and the first only "manual", so those would be left with no source at
    // all.
    p.sources = {
        source("manual", "Manual handling at work", kHse,
               "https://www.hse.gov.uk/msd/manual-handling/index.htm"),
        source("manual-training", "Manual handling training", kHse,
               "https://www.hse.gov.uk/msd/manual-handling/training.htm"),
    };
    // The two entries answer the question put by the fourth step, whether the reader will perform
    // handling tasks or assess them. The second address is again joined from two pieces and must
    // have no space at the join.
    p.providers = {
        provider("Manual Handling", "British Safety Council", kBritishSafetyCouncilTraining,
                 "An external awareness course with a multiple-choice assessment. Workplace instruction and "
                 "suitable "
                 "controls are still needed for the actual task.",
                 "Certificate of Completion after assessment; non-accredited awareness course."),
        provider("Manual Handling Risk Assessment", "NEBOSH / HSE",
                 "https://www.nebosh.org.uk/qualifications/"
                 "nebosh-hse-certificate-in-manual-handling-risk-assessment/",
                 "A separate route for people assessing manual-handling risks. Use the official course page "
                 "to choose a "
                 "Learning Partner and confirm the assessment.",
                 "NEBOSH HSE Certificate after successful assessment; not a substitute for task-specific "
                 "instruction."),
    };
    return p;
}

// Builds the path on working at height, the last in the catalogue. Like the manual handling path
// it keeps exercises at the desk; its texts separate awareness learning from practical training on
// particular equipment.
TrainingPath workingAtHeight() {
    TrainingPath p;
    p.id = t("working-at-height");
    p.title = t("Working at height");
    p.topic = t("Workplace");
    p.iconKey = t("height");
    p.summary =
        t("Understand planning, competence and the route from awareness to suitable practical training.");
    p.audience = t("People planning, supervising or preparing for work with a fall risk.");
    p.jurisdiction = t(kGreatBritain);
    p.limits =
        t("Awareness is not authorisation to use access equipment or fall-protection systems. Do not work at "
          "height to practise this guide; obtain task-specific planning, training and supervision.");
    p.outcomes = list({"Recognise avoidable fall risk", "Ask the right planning questions",
                       "Choose awareness and equipment-specific learning"});
    // Every step cites "height-intro"; the first and fourth cite "height" as well. The second step
    // asks for HSE's brief guide to planning, which is the "height-intro" entry.
    p.steps = steps(
        "Your scope", "The essentials",
        {
            {"Define the work and your responsibilities",
             {"Work at height means work where a person could fall a distance liable to cause injury; there "
              "is no "
              "minimum height. It includes work on ladders, roofs and platforms, and near edges, openings or "
              "fragile "
              "surfaces.",
              "First ask whether the work could be done without working at height, for example from the "
              "ground with "
              "extending tools. Where it cannot, a competent person plans the method and confirms who may do "
              "the "
              "work."},
             {"Describe one task with a fall risk in workbook section 1.",
              "Note how the work could avoid height altogether.",
              "Find out who plans and confirms the method at your workplace."},
             "What would remove the need to work at height in this scenario?",
             {"height", "height-intro"}},
            {"Understand prevention, planning and rescue",
             {"The order is: avoid work at height where you can; where you cannot, prevent falls with an "
              "existing safe "
              "place of work or suitable equipment; and where a risk remains, minimise the distance and the "
              "consequences of a fall. Plans must also cover emergencies and rescue.",
              "Online awareness learning explains the principles but does not show practical competence. "
              "Using "
              "equipment such as ladders, towers, platforms or harnesses needs practical training for that "
              "equipment."},
             {"Read HSE's brief guide to planning work at height.",
              "Summarise the order of avoid, prevent and minimise in workbook section 2.",
              "Note what a rescue plan for your task would need to cover."},
             "What would make a previously planned method unsuitable?",
             {"height-intro"}},
            {"Review a plan at your desk",
             {"Take a fictional task and review its plan at your desk. Write open questions about the "
              "method, the "
              "people involved, the equipment, the weather and ground conditions, and what happens in an "
              "emergency.",
              "Do not climb, use equipment or practise a rescue as part of this exercise. Mark the decisions "
              "that lie "
              "outside your knowledge or authority, and note who should make them."},
             {"Write review questions for a fictional plan in workbook section 3.",
              "Mark each decision that needs someone else's authority.",
              "With your supervisor's agreement, compare your questions with a real plan."},
             "Which decision is outside your current knowledge or authority?",
             {"height-intro"}},
            {"Combine awareness with the practical training needed",
             {"An awareness course is a starting point. Most jobs also need practical training for the "
              "equipment "
              "used, such as ladders, mobile towers or powered access platforms.",
              "Check the syllabus, the practical content and the assessment before you book. A generic "
              "certificate "
              "does not authorise you to use any particular equipment."},
             {"Open the course in Resources and check its scope.",
              "List the equipment your job involves in workbook section 4.",
              "Ask your employer which practical training each item needs."},
             "What competence must be demonstrated before you perform the actual task?",
             {"height", "height-intro"}},
            {"Keep evidence linked to your permitted role",
             {"Record the course and keep the provider's evidence, together with any equipment training you "
              "complete. "
              "The work you may do follows from competent planning and from what your employer permits, not "
              "from what "
              "a certificate lists.",
              "The review date in your personal record is a prompt of your own, not an expiry rule. Check "
              "your "
              "training and the plan again before you use different equipment or start a new kind of job."},
             {"Record the completed course in Resources.",
              "List in workbook section 5 the equipment you are trained and permitted to use.",
              "Note what you would check before starting a new job."},
             "What must you check before using different equipment on a new job?",
             {"height-intro"}},
        });
    p.sources = {
        source("height", "Working at height", kHse, "https://www.hse.gov.uk/work-at-height/index.htm"),
        source("height-intro", "Planning work at height", kHse, "https://www.hse.gov.uk/pubns/indg401.htm"),
    };
    // With a single course listed, the fourth step says to open the course and not to compare
    // options. The award text states that it gives no authorisation for equipment, matching the
    // limits above.
    p.providers = {
        provider("Working at Height", "British Safety Council", kBritishSafetyCouncilTraining,
                 "An awareness route covering common hazards and planning. Choose additional practical, "
                 "equipment-specific training where your job needs it.",
                 "Certificate of Completion after assessment; non-accredited, not practical equipment "
                 "authorisation."),
    };
    return p;
}

}  // namespace

// Walks the path's own sources and keeps those that the step cites. The result therefore follows
// the order of the path's list, whatever order the step uses, and an id repeated in the step adds
// nothing. An id without an entry is skipped silently, and a step that cites none gives an empty
// list. Pass a step that belongs to this path, because ids are not looked up in others.
QList<TrainingSource> TrainingPath::sourcesFor(const TrainingStep& step) const {
    QList<TrainingSource> out;
    // Looping over the sources and not over the cited ids is what fixes the order. The test below
    // compares whole strings with case, so for the first risk assessment step, which cites "risk",
    // one of three sources is returned.
    for (const TrainingSource& s : sources)
        if (step.sourceIds.contains(s.id)) out << s;
    return out;
}

// Tells whether the path fits a search text, ignoring case. The query is treated as one piece and
// not split into words: "manual handling" finds the manual handling path, while "handling manual"
// does not. Steps, limits, jurisdiction, sources and providers are left out, so "ladder", which
// the height path mentions only in its steps, does not find it.
bool TrainingPath::matches(const QString& query) const {
    // Only spaces at the ends are removed, so "  Warden " becomes "warden" and matches the general
    // fire path. Several spaces between two words stay as typed and would prevent a match.
    const QString q = query.trimmed().toLower();
    // An empty or blank query accepts every path, so a list filtered with this method shows the
    // full catalogue before anything is typed.
    if (q.isEmpty()) return true;
    // The spaces between the fields keep the last word of one from running into the first word of
    // the next. They also let a query cross a boundary: "manual handling workplace" matches the
    // end of a title followed by its topic. The text is put together again on each call, which
    // costs little for a handful of short fields.
    const QString text =
        QStringList{title, topic, summary, audience, outcomes.join(u' ')}.join(u' ').toLower();
    // This looks for a substring and not for whole words, so "lead" finds paths written for team
    // leads. Both sides are already in lower case, which is why a plain case-sensitive comparison
    // is enough.
    return text.contains(q);
}

// Turns a step id into its position, counted from zero. Since steps() gives the same ids in the
// same order to every path, "course" yields 3 in each of them. The name steps means the member
// here, while in the builders above it means the free function.
int TrainingPath::stepIndex(const QString& stepId) const {
    // Stops at the first match; the ids within one path are distinct, so there is no second one to
    // miss.
    for (int i = 0; i < steps.size(); ++i)
        if (steps[i].id == stepId) return i;
    // Reports an unknown or empty id. Callers must test for this before using the result as an
    // index, as -1 is not a valid position in the list.
    return -1;
}

// Returns a reference to the one shared list. It is constant and lives until the program ends, so
// callers may keep references or pointers to its paths, as trainingPath() does.
const QList<TrainingPath>& trainingCatalogue() {
    // A static local is built on the first call and once only, even if several threads arrive
    // together; later calls just return it. The builders must not call this function themselves,
    // since it would still be under construction. The order here is the order callers see, and a
    // new builder has to be listed here before trainingPath() can find its path.
    static const QList<TrainingPath> catalogue = {
        fireSafety(), fireRiskAssessment(), riskAssessment(), asbestosAwareness(),
        coshh(),      manualHandling(),     workingAtHeight()};
    return catalogue;
}

// Finds a path by its exact id. The comparison respects case, so "coshh" is found and "COSHH" is
// not. The pointer refers to an entry in the shared catalogue: it stays valid while the program
// runs, and the caller must not delete it.
const TrainingPath* trainingPath(const QString& id) {
    // The loop variable has to be a reference. With a copy, the address returned below would
    // belong to a local object that is gone when the function returns.
    for (const TrainingPath& path : trainingCatalogue())
        if (path.id == id) return &path;
    // The id is unknown, which callers have to check for before they use the pointer, for example
    // when an id comes from outside this catalogue.
    return nullptr;
}

// Gives the topics in a fixed order of their own, which differs from the order in which they first
// appear in some other grouping of the paths. The list is built once and shared, like the
// catalogue.
const QStringList& trainingTopics() {
    // Written by hand and not gathered from the catalogue, so asking for the topics does not build
    // the paths. In return the spelling has to match each path's topic field exactly. The seven
    // paths divide into two for "Fire", three for "Workplace" and two for "Hazardous substances";
    // a path with a topic absent from this list would belong to none of them.
    static const QStringList topics = {QStringLiteral("Fire"), QStringLiteral("Workplace"),
                                       QStringLiteral("Hazardous substances")};
    return topics;
}
