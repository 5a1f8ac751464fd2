// The rule tables of the offline assistant, in their order of application.
// clang-format off
#include "assistant/local_assistant_tables.h"

namespace local_assistant_tables {

using enum LocalIntent;

// Each row turns one slang form or misspelling into the word that kRules and kClues spell: "im
// stuck" becomes "i'm stuck", which kRules row 39 needs. The \b on both ends keeps a row to whole
// words, so "ad" becomes "add" while "address" stays as it is. Keep that for new rows, and keep a
// replacement from matching another row's pattern; none does now, so one row's result is not
// rewritten by the next. A misspelling listed twice, such as "udpate" in rows 37 and 54, has the
// same replacement in both. The count is fixed here and in the header: a row too few leaves null
// pointers at the end.
const std::array<Rewrite, 89> kRewrites{{
    {u"\\b(?:wahtsup|whatsup|watsup|wassup|wazzup)\\b", u"what's up"}, // 1
    {u"\\bwhats\\b", u"what's"}, // 2
    {u"\\b(?:heyo|heya|hiya|hii+|yo+)\\b", u"hey"}, // 3
    {u"\\b(?:pls|plz)\\b", u"please"}, // 4
    {u"\\b(?:plese|pleas)\\b", u"please"}, // 5
    {u"\\bcan u\\b", u"can you"}, // 6
    {u"\\bcould u\\b", u"could you"}, // 7
    {u"\\bhow are u\\b", u"how are you"}, // 8
    {u"\\bim\\b", u"i'm"}, // 9
    {u"\\bive\\b", u"i've"}, // 10
    {u"\\b(?:tomorow|tommorow|tmrw|tmr)\\b", u"tomorrow"}, // 11
    {u"\\b(?:wensday|wenesday|wednesay)\\b", u"wednesday"}, // 12
    {u"\\b(?:thrusday|thurday|thirsday)\\b", u"thursday"}, // 13
    {u"\\b(?:tuseday|tuesdayy)\\b", u"tuesday"}, // 14
    {u"\\b(?:firday|frday)\\b", u"friday"}, // 15
    {u"\\b(?:scedule|scheduel|shedule)\\b", u"schedule"}, // 16
    {u"\\b(?:schdule)\\b", u"schedule"}, // 17
    {u"\\b(?:meting|meetng|meeeting)\\b", u"meeting"}, // 18
    {u"\\b(?:calender|calander)\\b", u"calendar"}, // 19
    {u"\\b(?:evnet)\\b", u"event"}, // 20
    {u"\\b(?:appoitment|apointment)\\b", u"appointment"}, // 21
    {u"\\b(?:recurrring|recuring)\\b", u"recurring"}, // 22
    {u"\\b(?:weekely)\\b", u"weekly"}, // 23
    {u"\\b(?:templete|tempalte)\\b", u"template"}, // 24
    {u"\\b(?:descripton|desciption|descrption)\\b", u"description"}, // 25
    {u"\\b(?:detials)\\b", u"details"}, // 26
    {u"\\b(?:ntoes)\\b", u"notes"}, // 27
    {u"\\b(?:docmuent|docuemnt)\\b", u"document"}, // 28
    {u"\\b(?:reprot)\\b", u"report"}, // 29
    {u"\\b(?:remmeber|remeber)\\b", u"remember"}, // 30
    {u"\\b(?:avaliable|availble)\\b", u"available"}, // 31
    {u"\\b(?:schdeule|scehdule)\\b", u"schedule"}, // 32
    {u"\\b(?:craete|cretae|creat)\\b", u"create"}, // 33
    {u"\\b(?:ad|aadd)\\b", u"add"}, // 34
    {u"\\b(?:maek|mkae)\\b", u"make"}, // 35
    {u"\\b(?:nwe)\\b", u"new"}, // 36
    {u"\\b(?:upadte|udpate)\\b", u"update"}, // 37
    {u"\\b(?:comlpete|compelete)\\b", u"complete"}, // 38
    {u"\\b(?:renmae|reanme|reame)\\b", u"rename"}, // 39
    {u"\\b(?:retitlle)\\b", u"retitle"}, // 40
    {u"\\b(?:deelte|delte|delet)\\b", u"delete"}, // 41
    {u"\\b(?:reoepn|reopeen)\\b", u"reopen"}, // 42
    {u"\\b(?:locaton|loction)\\b", u"location"}, // 43
    {u"\\b(?:veune)\\b", u"venue"}, // 44
    {u"\\b(?:duraton|durration)\\b", u"duration"}, // 45
    {u"\\b(?:mintues)\\b", u"minutes"}, // 46
    {u"\\b(?:compelete|complte)\\b", u"complete"}, // 47
    {u"\\b(?:invte|inivte|inviet)\\b", u"invite"}, // 48
    {u"\\b(?:jojn|jion|jon)\\b", u"join"}, // 49
    {u"\\b(?:freind|frend)\\b", u"friend"}, // 50
    {u"\\b(?:memebr|memeber)\\b", u"member"}, // 51
    {u"\\b(?:assgin|asign|assing)\\b", u"assign"}, // 52
    {u"\\b(?:edti|eidit|eidt)\\b", u"edit"}, // 53
    {u"\\b(?:upate|udpate)\\b", u"update"}, // 54
    {u"\\b(?:exisiting|exsiting)\\b", u"existing"}, // 55
    {u"\\b(?:staus|statsu)\\b", u"status"}, // 56
    {u"\\b(?:visiblity|visability)\\b", u"visibility"}, // 57
    {u"\\b(?:privte|prvate)\\b", u"private"}, // 58
    {u"\\b(?:teem|taem)\\b", u"team"}, // 59
    {u"\\b(?:operatons)\\b", u"operations"}, // 60
    {u"\\b(?:worksapce|workspce)\\b", u"workspace"}, // 61
    {u"\\b(?:jbo|joob)\\b", u"job"}, // 62
    {u"\\b(?:taask|taks)\\b", u"task"}, // 63
    {u"\\b(?:wrok|workk)\\b", u"work"}, // 64
    {u"\\b(?:itme)\\b", u"item"}, // 65
    {u"\\b(?:caleld|caled)\\b", u"called"}, // 66
    {u"\\b(?:naemd)\\b", u"named"}, // 67
    {u"\\b(?:ste)\\b", u"set"}, // 68
    {u"\\b(?:pirce)\\b", u"price"}, // 69
    {u"\\b(?:prcie|prce)\\b", u"price"}, // 70
    {u"\\b(?:cosst)\\b", u"cost"}, // 71
    {u"\\b(?:chagre)\\b", u"charge"}, // 72
    {u"\\b(?:ammount)\\b", u"amount"}, // 73
    {u"\\b(?:mvoe)\\b", u"move"}, // 74
    {u"\\b(?:tiem|tmie)\\b", u"time"}, // 75
    {u"\\b(?:daet)\\b", u"date"}, // 76
    {u"\\b(?:descripton|descrption|descritpion)\\b", u"description"}, // 77
    {u"\\b(?:reshedule|rescedule)\\b", u"reschedule"}, // 78
    {u"\\b(?:postone)\\b", u"postpone"}, // 79
    {u"\\b(?:strt)\\b", u"start"}, // 80
    {u"\\b(?:bengin)\\b", u"begin"}, // 81
    {u"\\b(?:finsh)\\b", u"finish"}, // 82
    {u"\\b(?:restroe)\\b", u"restore"}, // 83
    {u"\\b(?:remvoe)\\b", u"remove"}, // 84
    {u"\\b(?:cancle)\\b", u"cancel"}, // 85
    {u"\\b(?:mesage)\\b", u"message"}, // 86
    {u"\\b(?:unddo)\\b", u"undo"}, // 87
    {u"\\b(?:redoo)\\b", u"redo"}, // 88
    {u"\\b(?:chnage|chaneg)\\b", u"change"}, // 89
}};

// Narrow rules stand before the broad ones that would also match. "help me create a job" fits rows
// 9 and 10, and only row 9's place keeps it from being read as JobCreate; "move the meeting
// location to the office" must meet row 15 before the bare "move" of row 19. Row 45 takes the word
// "team" anywhere, so it comes last. Row 20 excludes "cancel that request", which row 3 reads as a
// dismissal. Whole patterns are anchored at both ends: "stop" is a dismissal, "stop the job" is
// not. Unfilled pattern slots are null, both of them in the Special rows, so a reader must test
// before compiling one.
const std::array<Rule, 45> kRules{{
    {Undo, {}, RuleText::Whole, {u"^(?:(?:undo|undo that|go back|reverse that edit)|(?:undo|reverse|revert) (?:the )?(?:last )?(?:change|edit|action)(?:\\s+to\\s+.+)?)(?:,? please)?$"}}, // 1
    {Redo, {}, RuleText::Whole, {u"^(?:(?:redo|redo that|do that again|repeat that edit)|(?:redo|repeat) (?:the |that )?(?:last )?(?:change|edit|action)|do (?:the )?last action again)(?:,? please)?$"}}, // 2
    {Dismissal, {}, RuleText::Whole, {u"^(?:(?:nothing|nothing thanks|not right now|no thanks|nope|nah|never ?mind|leave it|stop|forget it)|(?:never ?mind|leave it)(?:\\s+about\\s+.+)|cancel that request|forget (?:the|that) change)(?:,? please)?$"}}, // 3
    {Confirmation, {}, RuleText::Whole, {u"^(?:(?:create it then|make it then|do it|do that|go ahead|yes please|yes please do it|okay do it|continue)|(?:yes[, ]+)?go ahead (?:with|and)\\s+.+|proceed with (?:the|that) (?:edit|change))(?:,? please)?$"}}, // 4
    {MemoryAdd, {}, RuleText::Command, {u"\\bremember (?:that\\s+)?\\S|\\bkeep in mind (?:that\\s+)?\\S|\\bsave my preference\\b"}}, // 5
    {TeamJoin, {}, RuleText::Command, {u"\\b(?:join|accept)\\b.*\\b(?:team|workspace|invitation)\\b|\\bjoin\\b.*\\binvite (?:code|link)\\b|\\b(?:use|using|paste|enter)\\b.*\\b(?:invite|invitation) (?:code|link)\\b"}}, // 6
    {TeamInvite, {}, RuleText::Command, {u"\\b(?:invite|add)\\b.*\\b(?:friend|person|member|colleague)\\b.*\\b(?:team|workspace)\\b|\\binvite\\b.*\\bto\\b.*\\b(?:team|workspace)\\b|\\b(?:team|workspace)\\b.*\\b(?:invite|invitation)\\b|\\bbring\\b.*\\binto (?:(?:the|that) )?(?:team|workspace)\\b"}}, // 7
    {TeamAssignWork, {}, RuleText::Command, {u"\\b(?:send|assign|give|allocate)\\b.*\\b(?:job|task|work(?: item)?)\\b.*\\bto\\b|\\b(?:assign|allocate)\\b.*\\bto\\b.*\\b(?:job|task|work(?: item)?)\\b"}}, // 8
    {JobSetupHelp, {}, RuleText::Command, {u"\\b(?:having|have) trouble\\b.*\\b(?:set up|setting up|create|creating|make|making)\\b.*\\b(?:jobs?|tasks?)\\b|\\bhelp me\\b.*\\b(?:set up|setting up|create|creating|make|making)\\b.*\\b(?:jobs?|tasks?)\\b"}}, // 9
    {JobCreate, {}, RuleText::Command, {u"\\b(?:add|create|make|set up|put together|pop in|knock up)\\s+(?:me\\s+)?(?:(?:a|one)\\s+)?(?:(?:new|fresh)\\s+)?(?:job|task|to-do|work item)\\b|\\bremind me to\\b"}}, // 10
    {JobDescriptionUpdate, {}, RuleText::Command, {u"\\b(?:add|set|change|update|edit|replace|write|modify|amend)\\b.*\\b(?:descriptions?|details|notes)\\b"}}, // 11
    {JobPriceUpdate, {}, RuleText::Command, {u"\\b(?:set|change|update|edit|make)\\b.*\\b(?:price|cost|charge|amount|value)\\b|\\bprice\\b.*\\b(?:job|task|work item)\\b|\\bcharge\\b.*(?:\u00a3|\\bgbp\\b|\\d)"}}, // 12
    {JobDelete, {}, RuleText::Command, {u"^(?:delete|remove|cancel|erase|bin)\\b.*\\b(?:job|task|to-do|work item)\\b|^get rid of\\b.*\\b(?:job|task|to-do|work item)\\b"}}, // 13
    {JobReopen, {}, RuleText::Command, {u"\\b(?:reopen|restore)\\b.*\\b(?:job|task|work item)\\b|^(?:reopen|restore)\\s+|\\bput\\b.*\\b(?:job|task|work item)\\b.*\\bback in progress\\b"}}, // 14
    {ScheduleLocation, {}, RuleText::Command, {u"\\b(?:change|set|make|update|move|put)\\b.*\\b(?:location|venue)\\b|\\b(?:location|venue)\\b.*\\b(?:be|to|in|at)\\b|\\bmake\\b.*\\b(?:meeting|appointment|event)\\b.*\\bhappen (?:in|at)\\b"}}, // 15
    {ScheduleDuration, {}, RuleText::Command, {u"\\b(?:make|set|change|update|extend|shorten|have)\\b.*\\b(?:duration|length|long|last|minutes?|mins?|hours?|hrs?)\\b"}}, // 16
    {ScheduleVisibility, {}, RuleText::Command, {u"\\b(?:make|set|change|update|share)\\b.*\\b(?:private|visible|visibility|contacts?|selected people|team)\\b|\\bonly let\\b.*\\b(?:see|view)\\b"}}, // 17
    {ItemRename, {}, RuleText::Command, {u"\\b(?:rename|retitle)\\b.*\\b(?:to|as)\\b|\\bchange\\b.*\\b(?:name|title)\\b.*\\b(?:to|as)\\b|\\bcall\\b.*\\binstead\\b|\\bgive\\b.*\\b(?:new )?(?:name|title)\\b"}}, // 18
    {ScheduleMove, {}, RuleText::Command, {u"\\b(?:move|reschedule|shift|push|postpone)\\b|\\b(?:bring|pull)\\b.*\\bforward\\b|\\bput\\b.*\\bback to\\b"}}, // 19
    {ScheduleDelete, {}, RuleText::Command, {u"^(?:cancel|delete|remove|scrap)\\b.*\\b(?:meeting|appointment|calendar event|event|session|block|call)\\b|^cancel\\s+(?!that request\\b)\\S+"}}, // 20
    {DocumentHelp, {}, RuleText::Command, {u"\\b(?:open|start|continue|edit|write|download|modify|amend)\\b.*\\b(?:document|report)\\b"}}, // 21
    {JobComplete, {}, RuleText::Command, {u"\\b(?:complete|finish|mark)\\b.*\\b(?:job|task|work item|done)\\b|^(?:complete|finish)\\s+"}}, // 22
    {JobStart, {}, RuleText::Command, {u"\\b(?:start|begin|work on|kick off)\\b.*\\b(?:job|task|work item)\\b|^(?:start|begin|work on|kick off)\\s+"}}, // 23
    {TemplateHelp, {}, RuleText::Command, {u"\\b(?:need|want) help\\b.*\\b(?:add|attach|use)\\w*\\b.*\\btemplates?\\b|\\bhelp me\\b.*\\b(?:add|adding|attach|attaching|use|using)\\b.*\\btemplates?\\b"}}, // 24
    {TemplateExplain, {}, RuleText::Command, {u"\\bwhat (?:is|are) (?:a |(?:a )?(?:job|task) )?templates?\\b|\\bhow do templates? work\\b"}}, // 25
    {TemplateAttach, {}, RuleText::Command, {u"\\b(?:use|apply|add|attach|replace|switch|change)\\b.*\\btemplates?\\b|\\btemplates?\\b.*\\b(?:with|to)\\b"}}, // 26
    {TemplateList, {}, RuleText::Command, {u"\\b(?:show|list)\\b.*\\btemplates?\\b"}}, // 27
    {ItemEdit, {}, RuleText::Command, {u"^(?:edit|open|change|update|modify|amend) (?:the )?(?:existing |saved |current )?(?:job|task|work item|schedule|meeting|appointment|calendar event|event|block|template)\\b"}}, // 28
    {JobList, {}, RuleText::Command, {u"^(?:show|list).*(?:jobs?|tasks?)\\b|\\bwhat.*(?:jobs?|tasks?)\\b|\\bwhat(?:'s| is) due\\b"}}, // 29
    {ScheduleAgenda, {}, RuleText::Special, {}}, // 30: `isAgendaQuestion(t)` is true
    {ScheduleNext, {}, RuleText::Command, {u"\\bwhat(?:'s| is) next\\b|\\bnext (?:meeting|session|block)\\b"}}, // 31
    {ScheduleRecurring, ScheduleCreate, RuleText::Special, {}}, // 32: `isScheduleRequest(t)` is true; then "schedule_recurring" when t matches "\b(?:every|each|daily|weekly|recurring|repeat)\b", else "schedule_create"
    {ScheduleFreeTime, {}, RuleText::Command, {u"\\bwhen am i free\\b|\\bfree time\\b|\\bopen slot\\b"}}, // 33
    {ScheduleWorkload, {}, RuleText::Command, {u"\\bhow busy am i\\b|\\bmy workload\\b|\\bpacked\\b.*\\bday\\b|\\bday\\b.*\\bpacked\\b"}}, // 34
    {TeamAvailability, {}, RuleText::Command, {u"\\bwho(?:'s| is) available\\b|\\bteam availability\\b|\\bwhich team member is available\\b"}}, // 35
    {TeamMessage, {}, RuleText::Command, {u"^(?:message|dm|contact|ping)\\s+\\S+|^send\\s+\\S+\\s+(?:(?:a|one)\\s+)?message\\b"}}, // 36
    {TeamFiles, {}, RuleText::Command, {u"\\b(?:team|shared) files?\\b"}}, // 37
    {TeamMembers, {}, RuleText::Command, {u"\\b(?:who|list|show)\\b.*\\b(?:team members?|people|colleagues?)\\b"}}, // 38
    {SupportOverwhelmed, {}, RuleText::Command, {u"\\bi(?:'m| am) (?:feeling )?(?:stressed|overwhelmed|swamped|stuck)\\b|\\btoo much to do\\b"}}, // 39
    {PlanningHelp, {}, RuleText::Command, {u"\\bhelp me plan\\b|\\bplan the rest\\b|\\bwhat should i do\\b"}}, // 40
    {Greeting, {}, RuleText::Whole, {u"^(?:hi|hello|hey|good morning|good afternoon|good evening)(?: there| (?:pellivane|trusko|vimra)| mate| man| buddy)?$"}}, // 41
    {SmallTalk, {}, RuleText::Whole, {u"^(?:what's up|how's it going|how are things|how are you|sup)$"}}, // 42
    {Thanks, {}, RuleText::Whole, {u"^(?:thanks|thank you|cheers|perfect|great)(?: mate)?$"}}, // 43
    {Acknowledgement, {}, RuleText::Whole, {u"^(?:okay|ok|got it|sounds good|that works|nice one|brilliant|all good)$"}}, // 44
    {HelpTeam, {}, RuleText::Command, {u"\\b(?:team|shared)\\s+jobs?\\b|\\b(?:claim|unclaim|assign)\\b.*\\bjobs?\\b", u"\\bteam\\b|\\bpeople\\b|\\bcolleague\\b|\\bgroup chat\\b"}}, // 45
}};

// These patterns look for single words, so their order settles requests that hold several. "who
// can see it" must meet row 1 before the plain "who" of row 4, and "the meeting time" must give
// ScheduleMove from row 6, not ItemEdit from row 13. The rows for a detail therefore stand before
// the rows for a bare meeting or job. Rows 13 and 14 share ItemEdit and differ in topic and
// target. In row 9 the pound sign stays outside the \b group: it is no word character, so a \b
// before it would fail at the start of "£50".
const std::array<ClueRow, 15> kClues{{
    {u"\\b(?:private|privacy|visibility|visible|who can see|who sees|change who sees|hide (?:it|this|that)|share (?:it|this|that)|share with)\\b", ScheduleVisibility, u"schedule visibility", u"schedule block"}, // 1
    {u"\\b(?:invite|invitation|join code|invite code|add a person|bring someone in)\\b", TeamInvite, u"team invitation", u"team or person"}, // 2
    {u"\\b(?:assign|allocate|send work|give work|who should do|who can do)\\b", TeamAssignWork, u"work assignment", u"person or job"}, // 3
    {u"\\b(?:person|people|member|colleague|coworker|who)\\b", TeamMembers, u"person and team", u"person or team"}, // 4
    {u"\\b(?:team|workspace|group)\\b", HelpTeam, u"team", u"team"}, // 5
    {u"\\b(?:time|date|day|when|early|earlier|late|later|morning|afternoon|evening)\\b", ScheduleMove, u"schedule time", u"schedule block"}, // 6
    {u"\\b(?:where|location|venue|room|place)\\b", ScheduleLocation, u"schedule location", u"schedule block"}, // 7
    {u"\\b(?:duration|length|long|minutes?|hours?|shorter|longer|how lng)\\b", ScheduleDuration, u"schedule duration", u"schedule block"}, // 8
    {u"\\b(?:price|cost|charge|amount|value|worth|how much)\\b|\u00a3\\s*\\d", JobPriceUpdate, u"Job price", u"job"}, // 9
    {u"\\b(?:description|details?|notes|brief|more information)\\b", JobDescriptionUpdate, u"Job description", u"job"}, // 10
    {u"\\b(?:template|form|checklist)\\b", TemplateAttach, u"template", u"job or template"}, // 11
    {u"\\b(?:document|report|paperwork)\\b", DocumentHelp, u"Job document", u"job"}, // 12
    {u"\\b(?:meeting|calendar|diary|appointment|event|block|session)\\b", ItemEdit, u"schedule block", u"action or schedule block"}, // 13
    {u"\\b(?:job|task|work item|project)\\b", ItemEdit, u"Job", u"action or job"}, // 14
    {u"\\b(?:name|title|rename|call it)\\b", ItemRename, u"item name", u"job or schedule block"}, // 15
}};

} // namespace local_assistant_tables
