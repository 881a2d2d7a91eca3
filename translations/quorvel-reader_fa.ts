<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa" sourcelanguage="en">
<context>
    <name>quorvel::app::AttachmentPanel</name>
    <message>
        <location filename="../src/app/gui/attachment_panel.cc" line="+30"/>
        <source>deleted</source>
        <extracomment>Shown in place of an attachment&apos;s size: its file was deleted.</extracomment>
        <translation>حذف شده</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%1 byte(s)</source>
        <extracomment>An attachment&apos;s size; %1 is the number of bytes.</extracomment>
        <translation>
            <numerusform>%1 بایت</numerusform>
        </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open attachment?</source>
        <extracomment>The title of the warning before an attachment is opened.</extracomment>
        <translation>پیوست باز شود؟</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&quot;%1&quot; came from an anonymous source.</source>
        <extracomment>A warning before an attachment is opened; %1 is the file&apos;s name as the source gave it. Anonymous source: a person who sent the submission without saying who they are.</extracomment>
        <translation>«%1» از یک منبع ناشناس رسیده است.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens. It cannot be opened in a sandbox here: %1

It is safer to open it on a computer that is offline, or in a disposable virtual machine.</source>
        <extracomment>A warning before an attachment is opened where no sandbox is at hand; %1 says why not. A sandbox is a confinement that keeps the program opening the file away from the network and the recipient&apos;s files. This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>فایلی از فرستنده‌ای ناشناخته ممکن است به رایانه‌ای که آن را باز می‌کند حمله کند، و ممکن است همان لحظه‌ای که باز می‌شود نشانی IP شما را به فرستنده‌اش لو دهد. اینجا نمی‌توان آن را در سندباکس باز کرد: %1

امن‌تر است آن را روی رایانه‌ای که به شبکه وصل نیست، یا در یک ماشین مجازی یک‌بارمصرف باز کنید.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>A file from an unknown sender may attack the computer that opens it, and may tell its sender your address the moment it opens.

In the sandbox, its application runs without network, without your files and without the session bus, and ends when this window closes. It cannot read your screen or other windows, nor type into them.

The sandbox cannot stop what the file shows you: distrust its links and instructions. Its application still draws its own windows, and may read and change what you copy while one of them has the focus. A computer that is offline, or a disposable virtual machine, is safer still.</source>
        <extracomment>A warning before an attachment is opened. The sandbox is a confinement that keeps the program opening the file away from the network, the recipient&apos;s files and the session bus (the desktop&apos;s message channel). This warning must stay as clear as the English: a hostile file can harm the recipient or reveal their address.</extracomment>
        <translation>فایلی از فرستنده‌ای ناشناخته ممکن است به رایانه‌ای که آن را باز می‌کند حمله کند، و ممکن است همان لحظه‌ای که باز می‌شود نشانی IP شما را به فرستنده‌اش لو دهد.

در سندباکس، برنامه‌ای که فایل را باز می‌کند بدون شبکه، بدون دسترسی به فایل‌های شما و بدون گذرگاه نشست (session bus) اجرا می‌شود و با بسته شدن این پنجره پایان می‌یابد. این برنامه نمی‌تواند صفحه‌نمایش شما یا پنجره‌های دیگر را بخواند، و نمی‌تواند در آن‌ها چیزی تایپ کند.

سندباکس نمی‌تواند از آنچه فایل به شما نشان می‌دهد جلوگیری کند: به پیوندها و دستورهای آن اعتماد نکنید. این برنامه همچنان پنجره‌های خودش را نمایش می‌دهد، و تا وقتی یکی از آن‌ها فعال است می‌تواند آنچه را رونوشت می‌کنید بخواند و تغییر دهد. رایانه‌ای که به شبکه وصل نیست، یا یک ماشین مجازی یک‌بارمصرف، از این هم امن‌تر است.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Open without sandbox?</source>
        <extracomment>The title of the second warning, before a file is opened unconfined.</extracomment>
        <translation>بدون سندباکس باز شود؟</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open &quot;%1&quot; without the sandbox?</source>
        <extracomment>%1 is the file&apos;s name as the source gave it.</extracomment>
        <translation>«%1» بدون سندباکس باز شود؟</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Its application will run with all your rights: it can read and change your files, use the network and tell the sender your address, and it keeps running after this window closes.</source>
        <extracomment>A warning: this must stay as clear as the English.</extracomment>
        <translation>برنامه‌ای که فایل را باز می‌کند با همهٔ اختیارات شما اجرا خواهد شد: می‌تواند فایل‌های شما را بخواند و تغییر دهد، از شبکه استفاده کند و نشانی IP شما را به فرستنده لو دهد، و پس از بسته شدن این پنجره هم به کار خود ادامه می‌دهد.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open without sandbox</source>
        <translation>باز کردن بدون سندباکس</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Open in &amp;sandbox</source>
        <translation>باز کردن در &amp;سندباکس</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open &amp;without sandbox...</source>
        <translation>باز کردن &amp;بدون سندباکس...</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;Open...</source>
        <translation>&amp;باز کردن...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in &amp;folder</source>
        <translation>نمایش در &amp;پوشه</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export...</source>
        <translation>&amp;صادر کردن...</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+6"/>
        <source>Attachments</source>
        <translation>پیوست‌ها</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open attachment</source>
        <translation>باز کردن پیوست</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the selected attachment, after a warning</source>
        <translation>باز کردن پیوست انتخاب‌شده، پس از یک هشدار</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show attachment in folder</source>
        <translation>نمایش پیوست در پوشه</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the inbox folder in the file manager</source>
        <translation>باز کردن پوشهٔ صندوق ورودی در مدیر فایل</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>صادر کردن ارسالی</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Copy this submission&apos;s files to a folder, with their metadata removed</source>
        <extracomment>Metadata: what a file says about itself beside its content (author, device, GPS position, edit history), which can identify a source.</extracomment>
        <translation>رونوشت فایل‌های این ارسالی در یک پوشه، پس از حذف فراداده‌شان</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open...</source>
        <translation>باز کردن...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show in folder</source>
        <translation>نمایش در پوشه</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>The sandboxed viewer of %1 ended with status %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status.</extracomment>
        <translation>نمایشگرِ درون سندباکس برای %1 با وضعیت %2 پایان یافت</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sandboxed viewer of %1 ended with status %2: %3</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 an exit status, %3 the viewer&apos;s last line of output.</extracomment>
        <translation>نمایشگرِ درون سندباکس برای %1 با وضعیت %2 پایان یافت: %3</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1  (%2)</source>
        <extracomment>An attachment in the list: %1 is its name, %2 its size.</extracomment>
        <translation>%1  (%2)</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Could not open %1: %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the cause.</extracomment>
        <translation>باز کردن %1 ممکن نشد: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Could not open attachment</source>
        <translation>باز کردن پیوست ممکن نشد</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&quot;%1&quot; could not be opened: %2</source>
        <extracomment>%1 is a file&apos;s name, %2 the cause, as the system gave it.</extracomment>
        <translation>باز کردن «%1» ممکن نشد: %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Opened %1 in the sandbox with %2</source>
        <extracomment>An entry of the Events list: %1 is a file&apos;s name, %2 the program that opened it.</extracomment>
        <translation>%1 در سندباکس با %2 باز شد</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Opened %1 without the sandbox with %2</source>
        <translation>%1 بدون سندباکس با %2 باز شد</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Show in folder: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>نمایش در پوشه: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/folder_warning.cc" line="+12"/>
        <source>Show in folder?</source>
        <extracomment>The title of the warning before the inbox folder is shown in the file manager.</extracomment>
        <translation>در پوشه نمایش داده شود؟</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The file manager may make previews of the files in the inbox folder.</source>
        <extracomment>A warning. The inbox folder is where the submissions are stored.</extracomment>
        <translation>مدیر فایل ممکن است از فایل‌های پوشهٔ صندوق ورودی پیش‌نمایش بسازد.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>To draw a thumbnail, a file manager reads a file much as opening it would, and a file from an anonymous source may be made to attack the program that reads it. Turn off previews in the file manager first, or look at the folder on a computer that is offline.

This is asked once per run.</source>
        <extracomment>A warning: this must stay as clear as the English. Previews (thumbnails) of a hostile file can attack the program that draws them.</extracomment>
        <translation>مدیر فایل برای ساختن تصویر کوچک (thumbnail)، فایل را تقریباً همان‌طور می‌خواند که هنگام باز کردنش خوانده می‌شود، و فایلی از یک منبع ناشناس ممکن است طوری ساخته شده باشد که به برنامه‌ای که آن را می‌خواند حمله کند. ابتدا پیش‌نمایش را در مدیر فایل خاموش کنید، یا پوشه را روی رایانه‌ای که به شبکه وصل نیست ببینید.

این پرسش در هر بار اجرای برنامه فقط یک بار پرسیده می‌شود.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>&amp;Show folder</source>
        <translation>&amp;نمایش پوشه</translation>
    </message>
</context>
<context>
    <name>quorvel::app::ExportDialog</name>
    <message>
        <location filename="../src/app/gui/export_dialog.cc" line="+37"/>
        <source>, </source>
        <extracomment>What separates the names of files in a list.</extracomment>
        <translation>، </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Read metadata &amp;without sandbox</source>
        <translation>خواندن فراداده &amp;بدون سندباکس</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Remove metadata</source>
        <translation>&amp;حذف فراداده</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Choose folder...</source>
        <translation>انتخاب &amp;پوشه...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&amp;Export</source>
        <translation>&amp;صادر کردن</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export submission</source>
        <translation>صادر کردن ارسالی</translation>
    </message>
    <message numerus="yes">
        <location line="+20"/>
        <source>Copies this submission&apos;s %n files to a folder you choose. Metadata inside a file (author, device, GPS position, edit history) can identify a source: with &quot;Remove metadata&quot;, each file is cleaned on its way out. The files in the inbox are not changed.</source>
        <extracomment>&quot;Remove metadata&quot; names the check box below; use its translation. The inbox is the folder the submissions are stored in.</extracomment>
        <translation>
            <numerusform>%n فایلِ این ارسالی در پوشه‌ای که انتخاب می‌کنید رونوشت می‌شود. فرادادهٔ درون یک فایل (نویسنده، دستگاه، موقعیت GPS، تاریخچهٔ ویرایش) می‌تواند هویت منبع را فاش کند: با «حذف فراداده»، هر فایل هنگام بیرون رفتن پاک‌سازی می‌شود. فایل‌های درون صندوق ورودی تغییری نمی‌کنند.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>File</source>
        <extracomment>Column headings: a file&apos;s name, and what mat2 found in it. Metadata is what a file says about itself beside its content (author, device, GPS position, edit history).</extracomment>
        <translation>فایل</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Metadata</source>
        <translation>فراداده</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Files and their metadata</source>
        <translation>فایل‌ها و فراداده‌شان</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>No folder chosen</source>
        <translation>پوشه‌ای انتخاب نشده</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Destination folder</source>
        <translation>پوشهٔ مقصد</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>bubblewrap is not usable here, so mat2 cannot read these files in a sandbox, and has not read them. If you go on with &quot;Read metadata without sandbox&quot;, mat2 reads each file outside a sandbox, to list its metadata and again to remove it on export: a booby-trapped file could then attack this computer. Untick &quot;Remove metadata&quot; to export the files as they are instead, or install bubblewrap with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command. &quot;Read metadata without sandbox&quot; and &quot;Remove metadata&quot; name this dialog&apos;s button and check box; use their translations.</extracomment>
        <translation>bubblewrap اینجا قابل استفاده نیست، پس mat2 نمی‌تواند این فایل‌ها را در سندباکس بخواند و آن‌ها را نخوانده است. اگر با «خواندن فراداده بدون سندباکس» ادامه دهید، mat2 هر فایل را بیرون از سندباکس می‌خواند، یک بار برای فهرست کردن فراداده‌اش و بار دیگر هنگام صدور برای حذف آن: آن‌وقت یک فایل مخرب می‌تواند به این رایانه حمله کند. به‌جای آن، تیک «حذف فراداده» را بردارید تا فایل‌ها همان‌طور که هستند صادر شوند، یا bubblewrap را با «apt install bubblewrap» نصب کنید.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>%1 Without it, files are exported as they are.</source>
        <extracomment>%1 says why mat2, the program that removes metadata, cannot be used.</extracomment>
        <translation>%1 بدون آن، فایل‌ها همان‌طور که هستند صادر می‌شوند.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>not examined</source>
        <extracomment>What is known of a file&apos;s metadata.</extracomment>
        <translation>بررسی نشده</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+56"/>
        <source>examining...</source>
        <translation>در حال بررسی...</translation>
    </message>
    <message>
        <location line="-51"/>
        <source>&amp;Destination:</source>
        <translation>&amp;مقصد:</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>bubblewrap is not usable here, so mat2 reads the files outside a sandbox: a booby-trapped file could attack this computer. Install it with &quot;apt install bubblewrap&quot;.</source>
        <extracomment>A warning: this must stay as clear as the English. bubblewrap and mat2 are programs&apos; names; &quot;apt install bubblewrap&quot; is a command.</extracomment>
        <translation>bubblewrap اینجا قابل استفاده نیست، پس mat2 فایل‌ها را بیرون از سندباکس می‌خواند: یک فایل مخرب می‌تواند به این رایانه حمله کند. bubblewrap را با «apt install bubblewrap» نصب کنید.</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>mat2 cannot read it: %1</source>
        <extracomment>%1 is the cause, as mat2 gave it.</extracomment>
        <translation>mat2 نمی‌تواند آن را بخواند: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Metadata listed. Choose a folder and export.</source>
        <translation>فراداده فهرست شد. پوشه‌ای انتخاب کنید و صادر کنید.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cannot be cleaned: %1. Held back; tick to export it with its metadata.</source>
        <extracomment>%1 is why mat2 cannot remove the file&apos;s metadata.</extracomment>
        <translation>پاک‌سازی ممکن نیست: %1. نگه داشته شد؛ برای صادر کردن آن همراه با فراداده‌اش، تیکش را بزنید.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>No metadata found</source>
        <translation>فراداده‌ای یافت نشد</translation>
    </message>
    <message numerus="yes">
        <location line="+3"/>
        <source>%n metadata entries, removed on export</source>
        <translation>
            <numerusform>%n مورد فراداده، که هنگام صدور حذف می‌شود</numerusform>
        </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Export to folder</source>
        <translation>صدور به پوشه</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Exporting %1 of %2: %3</source>
        <extracomment>%1 counts the files, %2 is how many there are, %3 the file&apos;s name.</extracomment>
        <translation>در حال صدور %1 از %2: %3</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Exported, cleaned</source>
        <translation>پاک‌سازی و صادر شد</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Exported with its metadata</source>
        <translation>همراه با فراداده‌اش صادر شد</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 as %2</source>
        <extracomment>A file&apos;s name (%1), then the new name it was saved under (%2).</extracomment>
        <translation>%1 با نام %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 (%2)</source>
        <extracomment>A file&apos;s name (%1), then why it was not exported (%2).</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message numerus="yes">
        <location line="+10"/>
        <source>Exported %1 of %n files to %2.</source>
        <extracomment>%1 counts the files exported, %n is how many there were, %2 the folder.</extracomment>
        <translation>
            <numerusform>%1 از %n فایل به %2 صادر شد.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left uncleaned, with their metadata: %1.</source>
        <translation>پاک‌سازی نشده و همراه با فراداده‌شان ماندند: %1.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Held back, as mat2 cannot clean them: %1. Tick them to export them as they are.</source>
        <translation>نگه داشته شدند، چون mat2 نمی‌تواند آن‌ها را پاک‌سازی کند: %1. برای صادر کردن آن‌ها همان‌طور که هستند، تیکشان را بزنید.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Saved under a new name, as the name was taken: %1.</source>
        <translation>با نامی تازه ذخیره شدند، چون آن نام از پیش گرفته شده بود: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not exported: %1.</source>
        <translation>صادر نشدند: %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export finished.</source>
        <translation>صدور پایان یافت.</translation>
    </message>
</context>
<context>
    <name>quorvel::app::InboxModel</name>
    <message>
        <location filename="../src/app/gui/inbox_model.cc" line="+61"/>
        <location line="+91"/>
        <source>(text file deleted)</source>
        <translation>(فایل متن حذف شده)</translation>
    </message>
    <message>
        <location line="-47"/>
        <source>Received</source>
        <extracomment>Column headings of the list of submissions: when each arrived, the start of its text, how many attachments it has, its size.</extracomment>
        <translation>زمان دریافت</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Text</source>
        <translation>متن</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Attachments</source>
        <translation>پیوست‌ها</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Size</source>
        <translation>اندازه</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>(files without a known submission)</source>
        <extracomment>In place of a submission&apos;s text: files whose submission is not known.</extracomment>
        <translation>(فایل‌هایی بدون ارسالیِ مشخص)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>[not stored whole]  %1</source>
        <extracomment>A mark before a submission&apos;s text (%1): part of what the source sent is kept only in a file of the whole submission.</extracomment>
        <translation>[ناقص ذخیره شده]  %1</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>%n byte(s)</source>
        <extracomment>A submission&apos;s size, under 1 KiB.</extracomment>
        <translation>
            <numerusform>%n بایت</numerusform>
        </translation>
    </message>
    <message>
        <location line="+23"/>
        <source>New: %1</source>
        <extracomment>What a screen reader says of a submission not opened yet; %1 is when it arrived.</extracomment>
        <translation>جدید: %1</translation>
    </message>
</context>
<context>
    <name>quorvel::app::ReaderWindow</name>
    <message>
        <location filename="../src/app/gui/desktop_seams.cc" line="+47"/>
        <location filename="../src/app/gui/reader_window.cc" line="+112"/>
        <location line="+3"/>
        <location line="+61"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="+262"/>
        <source>Quorvel Reader</source>
        <extracomment>The program&apos;s name, as the desktop&apos;s notifications show it.
----------
The program&apos;s name; kept as it is unless a script needs it written otherwise.</extracomment>
        <translation>Quorvel Reader</translation>
    </message>
    <message numerus="yes">
        <location line="+6"/>
        <source>A submission arrived. %n new submission(s).</source>
        <extracomment>A desktop notification. A submission is one message a source sent; %n counts those not opened yet.</extracomment>
        <translation>
            <numerusform>یک ارسالی رسید. %n ارسالی جدید.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Receiving has stopped. Open the reader to try again.</source>
        <extracomment>A desktop notification.</extracomment>
        <translation>دریافت متوقف شده است. برای تلاش دوباره، خواننده را باز کنید.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The inbox address has changed. Open the reader to see what to do.</source>
        <extracomment>A desktop notification. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>نشانی صندوق ورودی تغییر کرده است. خواننده را باز کنید تا ببینید چه باید کرد.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window.cc" line="-96"/>
        <source>No new submissions</source>
        <extracomment>The count beside the title. A submission is one message a source sent, with its attachments; new ones have not been opened yet.</extracomment>
        <translation>ارسالی جدیدی نیست</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n new submission(s)</source>
        <extracomment>The count beside the title, of submissions not opened yet.</extracomment>
        <translation>
            <numerusform>%n ارسالی جدید</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="+125"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+93"/>
        <location line="+68"/>
        <source>Starting...</source>
        <extracomment>The connection&apos;s state, while the reader starts.</extracomment>
        <translation>در حال آغاز...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;key</source>
        <translation>رونوشت &amp;کلید</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy public key</source>
        <translation>رونوشت کلید عمومی</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy &amp;address</source>
        <extracomment>The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>رونوشت &amp;نشانی</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy inbox address</source>
        <translation>رونوشت نشانی صندوق ورودی</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ne&amp;w only</source>
        <translation>فقط &amp;جدیدها</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-182"/>
        <source>&amp;Delete...</source>
        <translation>&amp;حذف...</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete submission</source>
        <translation>حذف ارسالی</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Connection</source>
        <translation>اتصال</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New submissions</source>
        <translation>ارسالی‌های جدید</translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+58"/>
        <source>Public key</source>
        <extracomment>The key sources encrypt their submissions to.</extracomment>
        <translation>کلید عمومی</translation>
    </message>
    <message>
        <location line="-54"/>
        <location line="+57"/>
        <source>Nym inbox address</source>
        <extracomment>The address on the Nym mixnet (the network that hides who sends) that sources send their submissions to. Nym is a name.</extracomment>
        <translation>نشانی صندوق ورودی Nym</translation>
    </message>
    <message>
        <location line="-55"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+1"/>
        <source>(appears here once connected)</source>
        <translation>(پس از اتصال، اینجا نمایش داده می‌شود)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Loopback notice</source>
        <extracomment>Names for screen readers: the notice that this build receives only on this machine (through a test stand-in for the Nym network)...</extracomment>
        <translation>اطلاعیهٔ جایگزین محلی (loopback)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>New key notice</source>
        <extracomment>...the notice that a new secret key was made and must be backed up...</extracomment>
        <translation>اطلاعیهٔ کلید جدید</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Inbox folder</source>
        <extracomment>...and the folder where submissions are stored.</extracomment>
        <translation>پوشهٔ صندوق ورودی</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>About this submission</source>
        <translation>دربارهٔ این ارسالی</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+146"/>
        <location line="+130"/>
        <location line="+69"/>
        <location line="+50"/>
        <source>error: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>خطا: %1</translation>
    </message>
    <message>
        <location line="-346"/>
        <location line="+1"/>
        <source>Content</source>
        <translation>محتوا</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Events</source>
        <translation>رویدادها</translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Inbox address: %1</source>
        <extracomment>An entry of the Events list. The inbox address is the Nym address sources send their submissions to; %1 is that address.</extracomment>
        <translation>نشانی صندوق ورودی: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+12"/>
        <source>Attachment saved: %1 (%2 bytes)</source>
        <extracomment>An entry of the Events list: %1 is the file&apos;s name, %2 its size in bytes.</extracomment>
        <translation>
            <numerusform>پیوست ذخیره شد: %1 (%2 بایت)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+38"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+12"/>
        <source>Failed to start: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>آغاز ناموفق بود: %1</translation>
    </message>
    <message>
        <location line="+26"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="-136"/>
        <source>Submissions saved to: %1</source>
        <extracomment>%1 is the inbox folder, where messages and attachments are stored.</extracomment>
        <translation>محل ذخیرهٔ ارسالی‌ها: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>This build carries the loopback stand-in for nym-client: submissions travel only on this machine, not through the mixnet.</source>
        <extracomment>A warning. nym-client is the program that connects to the Nym mixnet, the network that hides who sends; the loopback stand-in is a test replacement for it, so nothing from the outside arrives.</extracomment>
        <translation>این نسخه به‌جای nym-client جایگزین آزمایشی محلی (loopback) را دارد: ارسالی‌ها فقط روی همین رایانه جابه‌جا می‌شوند، نه از راه میکس‌نت.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>A new key was made and saved to %1. Losing this file loses every submission sent to its public key: back it up now to a safe place, then deploy the public key above in quorvel-server.</source>
        <extracomment>A warning. %1 is the file of the new secret key; quorvel-server is the program that hands the public key to sources.</extracomment>
        <translation>یک کلید جدید ساخته و در %1 ذخیره شد. با از دست رفتن این فایل، همهٔ ارسالی‌هایی که به کلید عمومی آن فرستاده می‌شوند از دست می‌روند: همین حالا از آن در جایی امن نسخهٔ پشتیبان بگیرید، سپس کلید عمومی بالا را در quorvel-server به کار بگیرید.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Weak confinement: %1. A newer kernel closes this; -require-confinement refuses to run like this.</source>
        <extracomment>A warning. Confinement is the sandbox the receiving part runs in (Landlock, seccomp); %1 says what it lacks. -require-confinement is a command-line option and stays as it is.</extracomment>
        <translation>محصورسازی ضعیف: %1. هستهٔ جدیدتر این کمبود را برطرف می‌کند؛ با ‎-require-confinement برنامه در این وضعیت اجرا نمی‌شود.</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>New submission: %1</source>
        <extracomment>An entry of the Events list; %1 is the name of the submission&apos;s text file.</extracomment>
        <translation>ارسالی جدید: %1</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Not stored whole: part of what the source sent (attachments over the limit, a block that did not decode or could not be written, or text outside the attachments) is only in the whole submission text, kept in %1. It is listed with the attachments.</source>
        <extracomment>%1 is the name of the file that keeps everything the source sent.</extracomment>
        <translation>به‌طور کامل ذخیره نشده: بخشی از آنچه منبع فرستاده (پیوست‌های بیش از حد مجاز، بلوکی که کدگشایی یا نوشته نشد، یا متنی بیرون از پیوست‌ها) فقط در متن کامل ارسالی هست که در %1 نگه داشته می‌شود. این فایل در فهرست پیوست‌ها آمده است.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>These files share a time stamp with several submissions; which one they belong to is not known.</source>
        <translation>مُهر زمانی این فایل‌ها با چند ارسالی یکسان است؛ معلوم نیست به کدام‌یک تعلق دارند.</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+15"/>
        <source>The text file of this submission was deleted.</source>
        <translation>فایل متن این ارسالی حذف شده است.</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Showing the first %1 KiB of %2. The whole text is %3, listed with the attachments.</source>
        <extracomment>%1 is a number of KiB, %2 the text&apos;s whole size, %3 its file&apos;s name.</extracomment>
        <translation>%1 KiB نخست از %2 نمایش داده می‌شود. متن کامل در %3 است و در فهرست پیوست‌ها آمده است.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>error reading %1: %2</source>
        <extracomment>%1 is a file, %2 the cause, as the system gave it.</extracomment>
        <translation>خطا در خواندن %1: %2</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>This submission was deleted from the inbox folder.</source>
        <translation>این ارسالی از پوشهٔ صندوق ورودی حذف شد.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_alarms.cc" line="-73"/>
        <source>Receiving stopped</source>
        <translation>دریافت متوقف شد</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Try again</source>
        <translation>&amp;تلاش دوباره</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving again</source>
        <translation>آغاز دوبارهٔ دریافت</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Receive here</source>
        <translation>&amp;دریافت در اینجا</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Start receiving in this window</source>
        <translation>آغاز دریافت در این پنجره</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Inbox address changed</source>
        <translation>نشانی صندوق ورودی تغییر کرد</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Copy &amp;new address</source>
        <translation>&amp;رونوشت نشانی جدید</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy the new inbox address</source>
        <translation>رونوشت نشانی جدید صندوق ورودی</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>D&amp;ismiss</source>
        <translation>&amp;مخفی کردن</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Dismiss the address change</source>
        <translation>مخفی کردن اعلان تغییر نشانی</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Weak confinement</source>
        <translation>محصورسازی ضعیف</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1
Submissions sent to the inbox address do not reach this reader until it receives again. Try again, or restart the reader.</source>
        <extracomment>A warning banner. %1 is the connection&apos;s state. The inbox address is the Nym address sources send their submissions to.</extracomment>
        <translation>%1
ارسالی‌هایی که به نشانی صندوق ورودی فرستاده می‌شوند، تا وقتی دریافت دوباره آغاز نشود به این خواننده نمی‌رسند. دوباره تلاش کنید، یا خواننده را از نو راه‌اندازی کنید.</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../src/app/gui/reader_window_view.cc" line="+26"/>
        <location line="+53"/>
        <source>Not receiving: this address reaches no running reader.</source>
        <extracomment>The inbox address&apos;s tooltip while nothing receives.</extracomment>
        <translation>دریافت نمی‌شود: این نشانی به هیچ خوانندهٔ در حال اجرایی نمی‌رسد.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The inbox address has changed. Sources must be given the new one: %1
The old one no longer reaches this reader: %2</source>
        <extracomment>A warning banner. %1 is the new inbox address (the Nym address sources send to), %2 the old one.</extracomment>
        <translation>نشانی صندوق ورودی تغییر کرده است. نشانی جدید باید به منابع داده شود: %1
نشانی قدیمی دیگر به این خواننده نمی‌رسد: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The inbox address has changed: sources must be given the new address %1; %2 no longer reaches this reader.</source>
        <extracomment>An entry of the Events list. %1 is the new inbox address, %2 the old one.</extracomment>
        <translation>نشانی صندوق ورودی تغییر کرده است: نشانی جدید %1 باید به منابع داده شود؛ %2 دیگر به این خواننده نمی‌رسد.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Starting the reader again...</source>
        <translation>در حال آغاز دوبارهٔ خواننده...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Trying again: starting the reader anew.</source>
        <translation>تلاش دوباره: خواننده از نو آغاز می‌شود.</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Failed to start again: %1</source>
        <extracomment>%1 is the cause, as the system gave it.</extracomment>
        <translation>آغاز دوباره ناموفق بود: %1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_inbox.cc" line="-44"/>
        <source>Delete submission?</source>
        <extracomment>The title of the question before a submission&apos;s files are deleted.</extracomment>
        <translation>ارسالی حذف شود؟</translation>
    </message>
    <message numerus="yes">
        <location line="+8"/>
        <source>and %n more (Show Details...)</source>
        <extracomment>After the first names of the files to delete: how many more there are. &quot;Show Details...&quot; names the dialog&apos;s own button; use its translation.</extracomment>
        <translation>
            <numerusform>و %n مورد دیگر (نمایش جزئیات...)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Delete</source>
        <translation>&amp;حذف</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+45"/>
        <source>Submissions</source>
        <translation>ارسالی‌ها</translation>
    </message>
    <message>
        <location line="-31"/>
        <source>Mark as &amp;new</source>
        <translation>علامت‌گذاری به‌عنوان &amp;جدید</translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+1"/>
        <source>Search texts</source>
        <translation>جستجو در متن‌ها</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>New only</source>
        <translation>فقط جدیدها</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>List only the submissions not opened yet</source>
        <translation>فهرست کردن فقط ارسالی‌هایی که هنوز باز نشده‌اند</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Search</source>
        <translation>جستجو</translation>
    </message>
    <message>
        <location line="+84"/>
        <location line="+15"/>
        <source>Searching...</source>
        <translation>در حال جستجو...</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Nothing found</source>
        <extracomment>The outcome of a search of the submissions&apos; texts.</extracomment>
        <translation>چیزی یافت نشد</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n submission(s) found</source>
        <translation>
            <numerusform>%n ارسالی یافت شد</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+19"/>
        <source>These %n files of the submission will be removed from the inbox folder for good:</source>
        <extracomment>A warning before deleting, followed by the files&apos; names. The inbox folder is where the submissions are stored.</extracomment>
        <translation>
            <numerusform>این %n فایلِ ارسالی برای همیشه از پوشهٔ صندوق ورودی حذف خواهند شد:</numerusform>
        </translation>
    </message>
    <message>
        <location line="+17"/>
        <source>inbox index: %1</source>
        <extracomment>%1 is the cause, as the system gave it. The inbox index is the list of which files belong to which submission.</extracomment>
        <translation>نمایهٔ صندوق ورودی: %1</translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>Deleted %n file(s) of the submission received %1.</source>
        <extracomment>An entry of the Events list; %1 is when the submission was received.</extracomment>
        <translation>
            <numerusform>%n فایل از ارسالیِ دریافت‌شده در %1 حذف شد.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <source>error: could not delete: %1</source>
        <extracomment>An entry of the Events list; %1 is the cause, as the system gave it.</extracomment>
        <translation>خطا: حذف ممکن نشد: %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Not all of the submission could be deleted:
%1</source>
        <extracomment>%1 is the list of causes, one a line.</extracomment>
        <translation>همهٔ بخش‌های ارسالی حذف نشد:
%1</translation>
    </message>
    <message>
        <location filename="../src/app/gui/reader_window_view.cc" line="-75"/>
        <source>Another quorvel-reader receives into this inbox: this window shows it without receiving.</source>
        <extracomment>An entry of the Events list. quorvel-reader is the program&apos;s name and stays as it is; the inbox is the folder the submissions are stored in.</extracomment>
        <translation>quorvel-reader دیگری در این صندوق ورودی دریافت می‌کند: این پنجره آن را بدون دریافت نشان می‌دهد.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Background reader: another quorvel-reader holds this inbox.</source>
        <extracomment>The connection&apos;s state. The background reader is a quorvel-reader run as a service, without a window.</extracomment>
        <translation>خوانندهٔ پس‌زمینه: quorvel-reader دیگری این صندوق ورودی را در اختیار دارد.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Not receiving: no reader receives into this inbox.</source>
        <translation>دریافت نمی‌شود: هیچ خواننده‌ای در این صندوق ورودی دریافت نمی‌کند.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The background reader has ended: submissions sent to the inbox address do not reach this inbox until a reader receives again. Receive here, or start the reader service again.</source>
        <extracomment>A warning banner. &quot;Receive here&quot; names the banner&apos;s button; use its translation.</extracomment>
        <translation>خوانندهٔ پس‌زمینه پایان یافته است: ارسالی‌هایی که به نشانی صندوق ورودی فرستاده می‌شوند، تا وقتی خواننده‌ای دوباره دریافت نکند به این صندوق ورودی نمی‌رسند. «دریافت در اینجا» را بزنید، یا سرویس خواننده را دوباره آغاز کنید.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has ended: nothing is received now.</source>
        <translation>خوانندهٔ پس‌زمینه پایان یافته است: اکنون چیزی دریافت نمی‌شود.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Background reader: %1</source>
        <extracomment>The connection&apos;s state (%1) of the reader run as a service, without a window.</extracomment>
        <translation>خوانندهٔ پس‌زمینه: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Receiving since %2.</source>
        <extracomment>%1 is the line so far, %2 a time.</extracomment>
        <translation>%1 در حال دریافت از %2.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 Last submission %2.</source>
        <extracomment>%1 is the line so far, %2 the time the last submission arrived.</extracomment>
        <translation>%1 آخرین ارسالی: %2.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The background reader has stopped receiving: submissions sent to the inbox address do not reach this inbox until a reader receives again. Restart the reader service, or end it and receive here.</source>
        <extracomment>A warning banner.</extracomment>
        <translation>خوانندهٔ پس‌زمینه دریافت را متوقف کرده است: ارسالی‌هایی که به نشانی صندوق ورودی فرستاده می‌شوند، تا وقتی خواننده‌ای دوباره دریافت نکند به این صندوق ورودی نمی‌رسند. سرویس خواننده را از نو راه‌اندازی کنید، یا آن را پایان دهید و همین‌جا دریافت کنید.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The background reader has stopped receiving.</source>
        <translation>خوانندهٔ پس‌زمینه دریافت را متوقف کرده است.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Starting to receive in this window...</source>
        <translation>در حال آغاز دریافت در این پنجره...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Receive here: starting a reader in this window.</source>
        <translation>دریافت در اینجا: یک خواننده در این پنجره آغاز می‌شود.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Another quorvel-reader took the inbox meanwhile: this window goes on viewing it.</source>
        <translation>در این فاصله quorvel-reader دیگری صندوق ورودی را در اختیار گرفت: این پنجره همچنان فقط آن را نشان می‌دهد.</translation>
    </message>
    <message>
        <location filename="../src/app/gui/window_parts.cc" line="+32"/>
        <source>Connected -- waiting for submissions.</source>
        <extracomment>The connection&apos;s state. A submission is one message a source sent.</extracomment>
        <translation>متصل — در انتظار ارسالی‌ها.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Reconnecting to nym-client...</source>
        <extracomment>The connection&apos;s state. nym-client is the program that connects to the Nym mixnet; its name stays as it is.</extracomment>
        <translation>در حال اتصال دوباره به nym-client...</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Stopped -- not receiving submissions.</source>
        <translation>متوقف — ارسالی‌ها دریافت نمی‌شوند.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 %2</source>
        <extracomment>The connection&apos;s state (%1), then what the system said about it (%2).</extracomment>
        <translation>%1 %2</translation>
    </message>
</context>
</TS>
