-- Playstation
-- Sample cheat library. Runs against the empty schema (tables codeitems and bookmarks).
BEGIN;
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (1, 0, 'Crash Bandicoot', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (2, 1, 'Level Select Trick', 'On the title screen hold L1 + R1 and press:
Up, Up, Down, Down, Left, Right, Square, Circle
A short jingle confirms the code. Start a new game and every
island path on the map is open.', 'The level map still shows the locked paths in grey, but you can walk
over them. Saving with this trick active is allowed.', 'Use it to practise the bridge stages before a real run.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (3, 1, 'GameShark Codes', 'Enter these with the master code switched on.
Turn off any code you are not using to avoid crashes.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (4, 3, 'Infinite Lives', 'Master code (must be on):
D01F2A44 0000
Infinite lives:
80061A3C 0009', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (5, 3, 'Always Have Aku Aku Mask', '80061A48 0002', '', 'The value 0002 gives two masks. 0003 makes you invincible for a short
time after every hit, which can freeze some boss fights.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (6, 1, 'Bonus Round Tips', '', 'Collect three Tawna tokens in one stage to reach the bonus round.
In the bonus round you cannot lose a life, so take every risky box.
Boxes that are still unbroken at the end do not count towards the gem.', 'Spin into a stack of boxes from below < the top box falls > so you get
all of them with one move.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (7, 0, 'Spyro the Dragon', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (8, 7, 'Unlock All Homeworlds', 'Pause the game in any homeworld and enter:
Square, Square, Circle, Square, Left, Right, Left, Circle, Up, Right, Down
The balloonist now flies you to every world.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (9, 7, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (10, 9, 'Infinite Lives', '8007582C 0004', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (11, 9, 'Max Gems', '80075860 2EE0
80075862 0000', 'The gem counter on the inventory screen is only updated after you
pick up one more gem by hand.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (12, 9, 'Sparx Never Leaves', '80078BBC 0003', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (13, 7, 'Finding the Last Dragons', '', 'Every world has a dragon statue hidden behind a breakable wall or on a
ledge you reach by gliding. Charge into suspicious walls with Square.
If the world counter reads 100% except for the dragons, look for a
supercharge ramp: most hidden ledges need one.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (14, 0, 'Tekken 3', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (15, 14, 'Unlock Hidden Fighters', 'Finish Arcade mode once with any fighter: one hidden fighter joins
the select screen. Repeat with a different fighter each time until
the roster is full.', 'The order of new fighters is fixed and does not depend on who you
finish with. Difficulty and round settings do not matter either.', 'Set the rounds to 1 and the time to 30 seconds to get through quickly.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (16, 14, 'Alternate Costumes', 'On the select screen highlight a fighter and press Start instead of a
punch or kick button.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (17, 14, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (18, 17, 'Infinite Health Player 1', '800A9F10 0098', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (19, 17, 'Infinite Time', '800AB46C 0028', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (20, 0, 'Metal Gear Solid', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (21, 20, 'Stealth Camouflage', 'Finish the game and choose the ending in which you give up during the
torture scene. Load the clear save and the stealth item is in your
equipment list from the start.', 'The camouflage does not hide you from cameras that look straight at
you when you bump into a guard, and it does not work against bosses.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (22, 20, 'GameShark Codes', 'All codes below need the master code:
D00B6F78 0000', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (23, 22, 'Infinite Ammo All Weapons', '800B7A44 0063
800B7A46 0063
800B7A48 0063', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (24, 22, 'Infinite Rations', '800B7A62 0005', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (25, 22, 'Infinite Oxygen', '800B76E0 0400', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (26, 20, 'Boss Strategy: Tank', '', 'Stay behind the cover on the left and throw chaff grenades before you
move. Keep the grenade count up by collecting the boxes near the start
of the area. Aim your grenades at the open hatch, not at the body.', 'Hold <R1> & tap <Square> to throw short, release later to throw far.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (27, 0, 'Final Fantasy VII', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (28, 27, 'GameShark Codes', 'Codes for the first disc. Switch them off before you change discs.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (29, 28, 'Max Gil', '8009D260 E0FF
8009D262 05F5', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (30, 28, 'Infinite HP In Battle', '800F5BB8 270F
800F5C20 270F
800F5C88 270F', 'One line per party slot. Use only the first line if you want the other
two characters to take normal damage.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (31, 28, 'All Materia In Menu', '500030C4 0000
8009C738 FFFF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (32, 28, 'Walk Through Walls', 'D0062D7C 0004
80074EB0 0001', '', 'Press Select to turn it on and off. Save often: you can walk out of
the map and get stuck.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (33, 27, 'Easy Gil At The Gold Saucer', '', 'Win battle points in the Battle Square and trade them for the top
prizes, then sell those in any shop. Items bought with points sell for
far more than their normal shop price.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (34, 27, 'Getting Knights of the Round', '', 'Breed a gold chocobo (see any chocobo guide) and ride it to the small
island in the far north east. The cave there holds the summon materia.
Be ready for a long summon animation in every fight after that.', 'A useful chocobo breeding guide is at http://www.example.com/cheats');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (35, 0, 'Resident Evil 2', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (36, 35, 'Infinite Ammo', 'Finish the game with an A rank on both scenarios without using any
special weapons. A new weapon with unlimited rounds waits in the first
item box.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (37, 35, 'Extreme Battle Mode', 'Complete both scenarios (A then B) with the same character pair.
The new mode appears on the title screen.', 'Extreme Battle is a race through the police station with a fixed set
of items. Learn the route before you try a fast time.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (38, 35, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (39, 38, 'Infinite Health', '800CC7C8 00C8', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (40, 38, 'Save Anywhere', 'D00C74EA 0100
800C7508 0001', '', 'Hold Select and open the status screen to save without a typewriter.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (41, 0, 'Gran Turismo', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (42, 41, 'Max Money', '80097F40 967F
80097F42 0098', 'GameShark code for the simulation mode. The money appears after you
enter any dealer screen.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (43, 41, 'Beginner Earning Tips', '', 'Win the Sunday Cup first, then sell the prize car. Buy a cheap used
car with a light body and tune the suspension before anything else.
The best early upgrade is a sports tyre set, not more power.', 'License tests give a prize car at gold level for every test. Try them
early: the cars are worth a lot.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (44, 0, 'Tony Hawk''s Pro Skater', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (45, 44, 'Unlock All Levels', 'Pause during a run, hold L1 and press:
Circle, Right, Up, Down, Circle, Right, Up, Square, Triangle
The screen shakes when the code is accepted.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (46, 44, 'Max Stats', 'Pause, hold L1 and press Square, Triangle, Up, Down.
Your skater now has every stat at ten.', 'The stats reset when you leave the career menu.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (47, 44, 'Big Score Lines', '', 'Link manuals between grinds: landing into a manual keeps the combo
running. The multiplier grows with each different trick, so do not
repeat the same grind twice in one line.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (48, 0, 'Castlevania: Symphony of the Night', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (49, 48, 'Play As Richter', 'Finish the game with the best ending. On the name entry screen type
RICHTER as the player name.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (50, 48, 'Start With More Luck', 'Enter X-X!V''''Q as the name on the name entry screen.
Your luck stat starts far higher, other stats lower.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (51, 48, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (52, 51, 'Max Gold', '8009C3A8 E0FF
8009C3AA 05F5', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (53, 51, 'Infinite Hearts', '8009C1E8 270F', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (54, 48, 'Reaching The Inverted Castle', '', 'Equip the glasses before you face the boss in the throne room.
Without them you will get the short ending. The glasses lie in the
chapel area, on the ledge past the two armoured knights.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (55, 0, 'Twisted Metal 2', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (56, 55, 'Play As Minion', 'On the car select screen press:
Up, Down, Left, Right, Right, Left, Down, Up', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (57, 55, 'Infinite Weapons', 'During play hold L1, L2, R1, R2 and press Up, Down, Left, Right.
All weapon counts jump to 99.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (58, 0, 'Silent Hill', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (59, 58, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (60, 59, 'Infinite Health', '800BA0BC 0000
800BA0BE 4320', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (61, 59, 'Infinite Ammo Handgun', '800BCC86 00FF', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (62, 58, 'Good Ending Checklist', '', 'Help the nurse in the hospital, take the red liquid from the clinic
and use it on the right person at the amusement park. Missing either
step gives a darker ending.', 'Turn the light off while exploring the school: monsters find you less
often in the dark.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (63, 0, 'Tomb Raider', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (64, 63, 'All Weapons', 'During play: take one step forward, one step back, turn around three
times, then jump backwards. All guns and ammo are in your inventory.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (65, 63, 'Level Skip', 'Same as All Weapons, but jump forward instead of backwards at the end.
The current level ends at once.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (66, 0, 'Driver', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (67, 66, 'Invincibility', 'On the main menu press:
L2, L2, R2, R2, L2, R2, L2, L1, R2, R1, L2, L1, L1', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (68, 66, 'Police Cannot See You', 'On the main menu press:
L1, L1, R1, R2, L2, R1, L1, L2, L1, R1', 'Both codes appear in the cheats menu once entered and can be toggled
from there.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (69, 66, 'Garage Test Tips', '', 'The first test is the hardest part of the game for many players.
Do each move on the list exactly once: burnout, handbrake turn, slalom,
180, 360, reverse 180, then a fast lap. Watch the list in the top left.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (70, 0, 'Medal of Honor', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (71, 70, 'Cheat Menu Passwords', 'Open the password screen from the options menu and type a word from
your notes: each valid word turns on one extra option.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (72, 70, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (73, 72, 'Infinite Ammo', '80089A9C 0063
80089AA0 0063', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (74, 72, 'Infinite Health', '8008A8F0 0064', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (75, 0, 'Ape Escape', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (76, 75, 'Max Cookies', '800F4432 0005', 'GameShark code. Five cookies is a full life bar.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (77, 75, 'Catching Fast Monkeys', '', 'Monkeys with red pants run away as soon as they see you. Sneak up from
behind and swing the net from the side. Yellow-pants monkeys carry
guns: hit them with the club first.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (78, 0, 'Syphon Filter', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (79, 78, 'Level Select', 'Pause and highlight Select Mission. Hold Right, L1, R1, Select, Square,
Circle and X together. The full list of missions appears.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (80, 78, 'Headshot Tips', '', 'Lock on with R1, then hold L1 to switch to manual aim. The reticle
turns green over the head. One shot is enough for most guards, but
armoured soldiers need two.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (81, 0, 'Crash Team Racing', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (82, 81, 'Play As Hidden Racers', 'On the main menu hold L1 + R1 and press:
Down, Circle, Left, Left, Triangle, Right, Down', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (83, 81, 'Turbo Boost Start', 'Press and hold the accelerator when the big number 2 disappears from
the countdown. A short boost follows the start.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (84, 81, 'Unlimited Wumpa Fruit', 'Hold L1 + R1 on the main menu and press:
Down, Right, Right, Down, Down', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (85, 0, 'Oddworld: Abe''s Oddysee', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (86, 85, 'Level Select', 'On the main menu hold R1 and press:
Down, Up, Left, Right, Square, Circle, Triangle, Square, Circle,
Triangle, Down, Up, Left, Right', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (87, 85, 'Watch All Movies', 'On the main menu hold R1 and press:
Up, Left, Right, Square, Circle, Triangle, Square, Right, Left, Up, Right', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (88, 0, 'Parasite Eve', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (89, 88, 'GameShark Codes', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (90, 89, 'Infinite Bullets', '800B9DC8 0063', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (91, 89, 'Max Bonus Points', '800B9DEC 03E7', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (92, 89, 'Quick Level Up', '800B9E10 FFFF', '', 'Win one battle with the code on, then turn it off again.');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (93, 0, 'Wipeout 2097', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (94, 93, 'All Tracks And Ships', 'On the main menu hold L1 + R1 + Select and press:
Circle, Triangle, Square, Circle, Triangle, Square', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (95, 93, 'Cleaner Cornering', '', 'Tap the air brakes (L2 or R2) before a corner, not during it. Pitching
the nose down on a crest keeps the ship on the track and saves speed.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (96, 0, 'Rayman', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (97, 96, '99 Lives', 'Pause on the world map and press:
Triangle, Right, Square, Circle, Triangle, Left, Square, Circle', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (98, 96, 'All Powers', 'Pause on the world map and press:
Square, Triangle, Left, Right, Circle, Right, Left, Square, Triangle', 'With all powers you can reach areas of early levels that normally need
a later visit, including several cages.', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (99, 0, 'Street Fighter Alpha 3', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (100, 99, 'Hidden Fighters', 'Play the arcade mode through with several different fighters; new
fighters appear at the end of the select screen.
Alternatively, leave the game on the title screen for a few hours.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (101, 99, 'Classic Mode', 'Highlight your fighter, hold Start and press any punch button.
The fighter plays with the style of the older games.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (102, 0, 'Spyro 2: Ripto''s Rage!', '', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (103, 102, 'Big Head Mode', 'Pause and press Up four times, then R1 four times, then Circle.', '', '');
INSERT INTO codeitems (ID, ParentID, Description, Code, Notes, Example) VALUES (104, 102, 'Ability Guide', '', 'Moneybags sells the swim, climb and headbash skills. Save up before
entering a new homeworld: the gems you carry are shared between all
worlds, so you lose nothing by buying early.', '');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (1, 27, 'Long RPG: GameShark list');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (2, 20, 'Stealth notes');
INSERT INTO bookmarks (ID, CodeID, Description) VALUES (3, 44, 'Skate codes');
COMMIT;
