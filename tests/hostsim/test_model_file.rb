require_relative 'helper'

class ModelFileTest < Minitest::Test
  include HostsimTest

  def setup = start_host

  STORED = {
    'serialization_v' => 2,
    'negative' => -2_147_483_648,
    'float' => 0.1,
    'text' => 'Ünïcode ✓',
    'bytes' => (0..255).map(&:chr).join.b,
    'chunk' => [100_000] + Array.new(33_334) { |i| (i * 7919) % 16_777_216 },
    'mixed' => [1, 2.5, 'three', [4, nil], true, false],
    'point' => Geom::Point3d.new(1, 2, 3),
    'vector' => Geom::Vector3d.new(0, 0, 1),
    'color' => Sketchup::Color.new(1, 2, 3, 4),
    'time' => Time.utc(2021, 5, 6, 7, 8, 9),
    'nothing' => nil
  }.freeze

  def test_attribute_dictionaries_survive_save_and_reopen
    STORED.each { |k, v| model.set_attribute('Limnex', k, v) }
    model.attribute_dictionary('Gone', true)['x'] = 1
    face = model.entities.add_face([0, 0, 0], [10, 0, 0], [10, 10, 0])
    face.set_attribute('Tags', 'kind', 'floor')
    model.attribute_dictionaries.delete('Gone')
    Dir.mktmpdir do |dir|
      path = File.join(dir, 'stored.json')
      model.save(path)
      Sketchup.file_new
      assert Sketchup.open_file(path)
      reopened = model
      assert_equal path, reopened.path
      dict = reopened.attribute_dictionary('Limnex')
      STORED.each do |key, value|
        value.nil? ? assert_nil(dict[key], key) : assert_equal(value, dict[key], key)
        assert_equal value.class, dict[key].class, key
      end
      assert_equal Encoding::ASCII_8BIT, dict['bytes'].encoding
      assert_nil reopened.attribute_dictionary('Gone')
      assert_equal %w[Limnex], reopened.attribute_dictionaries.map(&:name)
      assert_equal 'floor', reopened.entities[0].get_attribute('Tags', 'kind')
    end
  end

  def test_an_unsupported_attribute_value_is_refused
    assert_raises(ArgumentError) { model.set_attribute('Limnex', 'h', { 'a' => 1 }) }
    assert_nil model.get_attribute('Limnex', 'h')
  end

  DAMAGED = {
    'not json' => ['{"hostsim_model": 1, ', /not JSON/],
    'another format' => ['{"format": "other"}', /not a hostsim model/],
    'unknown entity' => ['{"hostsim_model": 1, "entities": [{"type": "sphere"}]}', /unknown entity type/],
    'flat box' => ['{"hostsim_model": 1, "entities": [{"type": "box", "min": [0,0,0], "max": [1,1,0]}]}', /min below max/],
    'missing material' => ['{"hostsim_model": 1, "entities": [{"type": "face", "points": [[0,0,0],[1,0,0],[0,1,0]], "material": "X"}]}', /no material X/],
    'short point' => ['{"hostsim_model": 1, "entities": [{"type": "face", "points": [[0,0],[1,0,0],[0,1,0]]}]}', /expected 3 numbers/],
    'bad value' => ['{"hostsim_model": 1, "attributes": {"D": {"k": {"$object": 1}}}}', /unknown stored value/],
    'bad scene style' => ['{"hostsim_model": 1, "pages": [{"name": "A", "style": "Nope"}]}', /no style Nope/]
  }.freeze

  def test_a_damaged_file_is_reported_and_changes_nothing
    @errors_expected = true
    before = model
    Dir.mktmpdir do |dir|
      DAMAGED.each do |name, (text, message)|
        path = File.join(dir, "#{name}.json")
        File.write(path, text)
        error = assert_raises(Hostsim::ModelFormatError, name) { Hostsim::ModelFile.load(path) }
        assert_match message, error.message, name
        assert_includes error.message, path
        refute Sketchup.open_file(path), name
        assert_same before, model, name
      end
      refute Sketchup.open_file(File.join(dir, 'missing.json'))
      assert_equal [before], Sketchup.hostsim_documents
      assert_equal DAMAGED.size + 1, Hostsim.messages.size
    end
  end

  def test_a_failed_save_keeps_the_file_that_was_there
    Dir.mktmpdir do |dir|
      path = File.join(dir, 'keep.json')
      Dir.mkdir(path)
      assert_raises(SystemCallError) { model.save(path) }
      assert File.directory?(path)
      assert_equal [], Dir.children(path)
      assert_equal [], Dir.children(dir) - ['keep.json']
      assert_equal '', model.path
      assert_raises(ArgumentError) { model.save }
    end
  end

  def scenes(delays, transitions, labels = nil)
    model.options['PageOptions']['TransitionTime'] = 0.5
    delays.each_with_index do |d, i|
      page = model.pages.add("S#{i}")
      page.delay_time = d
      page.transition_time = transitions[i]
      page.include_in_animation = false if labels && labels[i]
      page.camera = Sketchup::Camera.new([i * 100, -500, 0], [i * 100, 0, 0], [0, 0, 1])
    end
  end

  # A scene's transition is the move into it: S0 [0, 2], into S1 0.5 s (its default), S1 [2.5, 3.5], into S2
  # 2 s, S2 [5.5, 8.5].
  def test_scene_times_follow_delays_and_the_transitions_into_the_scenes
    scenes([2, -1, 3], [1, -1, 2])
    pages = model.pages
    assert_in_delta 8.5, pages.slideshow_time, 1e-9
    # A scene stays selected to the end of its delay, single-precision sums included.
    [[0.0, 'S0'], [2.0, 'S0'], [2.0.to_f.next_float, 'S0'], [2.25, 'S1'], [2.5, 'S1'], [3.5, 'S1'],
     [3.5 + 5e-5, 'S1'], [4.5, 'S2'], [5.5, 'S2'], [99, 'S2']].each do |t, name|
      page, = pages.show_frame_at(t)
      assert_equal name, page.name, "time #{t}"
      assert_equal name, pages.selected_page.name, "time #{t}"
    end
    assert_equal ['S1', 0.5], pages.show_frame_at(2.25).then { |p, r| [p.name, r] }
    assert_in_delta 50.0, view.camera.eye.x, 1e-9, 'half-way between the scenes\' cameras'
    assert_equal ['S2', 0.25], pages.show_frame_at(4.0).then { |p, r| [p.name, r] }
  end

  def test_with_transitions_switched_off_the_scenes_follow_each_other_at_once
    scenes([2, -1, 3], [1, -1, 2])
    model.options['PageOptions']['ShowTransition'] = false
    pages = model.pages
    assert_in_delta 6.0, pages.slideshow_time, 1e-9
    [[2.0, 'S0', 0.0], [2.01, 'S1', 0.0], [3.0, 'S1', 0.0], [3.01, 'S2', 0.0]].each do |t, name, ratio|
      assert_equal [name, ratio], pages.show_frame_at(t).then { |p, r| [p.name, r] }, "time #{t}"
      assert_in_delta pages[name].camera.eye.x, view.camera.eye.x, 1e-9, "the scene's own camera at #{t}"
    end
  end

  # S1 is left out: after S0 the animation moves into S2 for S2's transition (2 s), not S1's (5 s).
  def test_a_scene_left_out_of_the_animation_is_skipped
    scenes([1, 1, 1], [1, 5, 2], [nil, true, nil])
    assert_equal '(S1)', model.pages[1].label
    assert_equal ['S2', 0.5], model.pages.show_frame_at(2.0).then { |p, r| [p.name, r] }
    assert_equal 'S2', model.pages.show_frame_at(3.0).first.name
    assert_in_delta 4.0, model.pages.slideshow_time, 1e-9
  end

  def test_scenes_answer_whether_they_are_in_the_animation_from_host_18
    scenes([1, 1], [1, 1], [nil, true])
    page = model.pages[1]
    assert_equal false, page.include_in_animation?
    assert page.respond_to?(:include_in_animation?)
    Hostsim.version = 17
    refute page.respond_to?(:include_in_animation?)
    refute page.respond_to?(:include_in_animation=)
    assert_raises(NoMethodError) { page.include_in_animation? }
    assert_raises(NoMethodError) { page.include_in_animation = true }
    assert_equal '(S1)', page.label, 'older hosts tell it by the label'
  end

  def test_the_examples_open_and_reopen_unchanged
    %w[house still-life].each do |name|
      assert Sketchup.open_file(File.join(EXAMPLES, "#{name}.json")), name
      original = model
      Dir.mktmpdir do |dir|
        path = File.join(dir, "#{name}.json")
        original.save_copy(path)
        assert Sketchup.open_file(path)
        copy = model
        refute_same original, copy
        assert_equal original.entities.count, copy.entities.count
        assert_equal original.pages.map { |p| [p.label, p.delay_time, p.transition_time, p.style&.name] },
                     copy.pages.map { |p| [p.label, p.delay_time, p.transition_time, p.style&.name] }
        assert_equal original.styles.map(&:name), copy.styles.map(&:name)
        assert_equal original.styles.selected_style.name, copy.styles.selected_style.name
        assert_equal original.active_view.camera.to_h, copy.active_view.camera.to_h
        assert_equal original.rendering_options.to_h, copy.rendering_options.to_h
        assert_equal original.shadow_info.to_h, copy.shadow_info.to_h
        assert_equal original.layers.map { |l| [l.name, l.visible?] }, copy.layers.map { |l| [l.name, l.visible?] }
      end
    end
  end

  def test_styles_are_added_selected_and_purged
    folder = File.join(File.dirname(File.dirname(Sketchup.get_resource_path('').chomp('/'))), 'Styles')
    sepia = File.join(folder, 'Default Styles', 'Sepia.style')
    assert model.styles.add_style(sepia, true)
    assert_equal 'Sepia', model.styles.selected_style.name
    assert_equal Sketchup::Color.new(240, 225, 200), model.rendering_options['BackgroundColor']
    assert_equal 4, model.rendering_options['RenderMode']
    refute model.styles.add_style(File.join(folder, 'none.style'), true)
    Dir.mktmpdir do |dir|
      plain = File.join(dir, 'Hand Drawn.style')
      File.binwrite(plain, "PK\x03\x04 not JSON")
      assert model.styles.add_style(plain, false), 'a style file of another kind is a style of its name'
      assert model.styles['Hand Drawn']
      assert_equal 'Sepia', model.styles.selected_style.name
      damaged = File.join(dir, 'damaged.style')
      File.write(damaged, '{"name": "D", "rendering_options": {"BackgroundColor": {"$nope": 1}}}')
      @errors_expected = true
      refute model.styles.add_style(damaged, true)
      assert_nil model.styles['D']
    end
    model.styles.selected_style = model.styles[0]
    model.styles.purge_unused
    @errors_expected = false
    Hostsim.errors.clear
    assert_equal ['Default Style'], model.styles.map(&:name)
  end
end

# Damaged copies of an example, byte flips and cuts alike, either open or fail with a ModelFormatError that
# names the file.
class ModelFileRobustnessTest < Minitest::Test
  include HostsimTest

  def test_damaged_copies_of_an_example_fail_cleanly
    start_host
    original = File.binread(File.join(EXAMPLES, 'house.json'))
    random = Random.new(6)
    failed = 0
    Dir.mktmpdir do |dir|
      path = File.join(dir, 'damaged.json')
      400.times do |round|
        bytes = original.dup
        case round % 4
        when 0 then bytes.setbyte(random.rand(bytes.size), random.rand(256))
        when 1 then bytes = bytes[0, random.rand(bytes.size)]
        when 2 then 3.times { bytes.setbyte(random.rand(bytes.size), '0123456789-[]{}",.e'.bytes.sample(random: random)) }
        else bytes.insert(random.rand(bytes.size), %w[null [] {} "x" 1e999 -1 true].sample(random: random))
        end
        File.binwrite(path, bytes)
        begin
          assert_kind_of Sketchup::Model, Hostsim::ModelFile.load(path), "round #{round}"
        rescue Hostsim::ModelFormatError => e
          assert e.message.start_with?(path), "round #{round}: the error names no file: #{e.message}"
          failed += 1
        end
      end
    end
    # Every cut file is damaged, and most flips and insertions make it so.
    assert failed > 200, "#{failed} of 400 damaged copies were refused"
  end
end
